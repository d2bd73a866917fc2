// Runs the case table, the batch-file use cases and the worked examples in an emulated DOS or Windows,
// then checks the bytes: dos in DOSBox, freedos on the FreeDOS kernel in qemu, windows in wine's cmd.
//   run_cases dos|freedos|windows PROGRAM_DIR WORK_DIR SCENARIO_DIR EXAMPLES_FILE
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/cases.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Target {
  std::string batchFile;  // the generated batch file that runs every case
  std::string extension;  // of the programs
  bool upperCaseNames;
  std::string blankDirectory;  // a second copy of the programs goes here, or nowhere if empty
  std::string examplesFor;     // the examples of this interpreter, as the examples file names it
  std::string scriptExtension;
};

const std::map<std::string, Target> kTargets = {
    {"dos", {"RUN.BAT", ".COM", true, "", "DOS", ".BAT"}},
    {"freedos", {"RUN.BAT", ".COM", true, "", "DOS", ".BAT"}},
    {"windows", {"run.cmd", ".exe", false, "some dir", "Windows cmd", ".cmd"}},
};

struct Example {
  std::string name;  // EX1 and so on
  std::string script;
  std::string prints;
};

std::string WithoutCr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Each example is "  Batch file for INTERPRETER:" and its lines, then "  It prints:" and its lines,
// all indented by four blanks. One for "DOS and Windows cmd" runs in both.
std::vector<Example> ExamplesOf(const fs::path& file, const Target& target) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(WithoutCr(line));
  std::vector<Example> examples;
  const auto indented = [&](size_t* i) {
    std::string block;
    for (; *i < lines.size() && lines[*i].rfind("    ", 0) == 0; ++*i) block += lines[*i].substr(4) + "\r\n";
    return block;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "  Batch file for " + target.examplesFor + ":" &&
        lines[i] != "  Batch file for DOS and Windows cmd:") {
      continue;
    }
    ++i;
    Example example;
    example.name = "EX" + std::to_string(examples.size() + 1);
    example.script = indented(&i);
    if (i < lines.size() && lines[i] == "  It prints:") {
      ++i;
      example.prints = indented(&i);
    }
    examples.push_back(example);
  }
  return examples;
}

// DOSBox cannot redirect what a whole batch file writes, so each line that writes to the screen
// gets its own redirection into the example's output file. FreeCOM cannot redirect a batch file's
// output either (nor a second shell's), and takes a redirection after IF's command as text to
// ECHO: there the redirection goes in front of the line, where FreeCOM takes it.
std::string CapturedForDosBox(const std::string& script, const std::string& output, bool inFront) {
  std::istringstream in(script);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    line = WithoutCr(line);
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const bool writesToScreen = upper.find("ECHO ") != std::string::npos && upper != "@ECHO OFF";
    if (writesToScreen && line.find('>') == std::string::npos) line = inFront ? ">> " + output + " " + line : line + ">> " + output;
    result += line + "\r\n";
  }
  return result;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

std::string ProgramName(const Target& target, const std::string& program) {
  std::string name = program;
  if (target.upperCaseNames) {
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string CaseFile(int index, const char* extension) {
  char name[16];
  snprintf(name, sizeof name, "C%03d.%s", index, extension);
  return name;
}

// One case: its output into Cnnn.OUT, and Cnnn.ST written only when the exit status is the one expected.
std::string CaseLines(const Target& target, const cases::Case& c, int index) {
  std::string line = ProgramName(target, c.program);
  for (const std::string& argument : c.arguments) {
    if (argument.empty()) continue;
    line += ' ';
    for (const char ch : argument) line += ch == '%' ? std::string("%%") : std::string(1, ch);
  }
  const std::string skip = "F" + std::to_string(index);
  std::string lines = line + " > " + CaseFile(index, "OUT") + "\r\n";
  if (c.status == 0) {
    lines += "IF ERRORLEVEL 1 GOTO " + skip + "\r\n";
  } else {
    lines += "IF NOT ERRORLEVEL " + std::to_string(c.status) + " GOTO " + skip + "\r\n";
    if (c.status < 255) lines += "IF ERRORLEVEL " + std::to_string(c.status + 1) + " GOTO " + skip + "\r\n";
  }
  lines += "ECHO ok> " + CaseFile(index, "ST") + "\r\n:" + skip + "\r\n";
  return lines;
}

int Run(const std::vector<std::string>& words, const fs::path& directory,
        const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<std::string> arguments = words;
  std::vector<char*> argv, envp;
  for (std::string& w : arguments) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void RunInDosBox(const fs::path& work) {
  std::ostringstream config;
  config << "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\ncore=normal\ncycles=max\n"
         << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\n"
         << "mount c \"" << work.string() << "\"\nc:\ncall RUN.BAT\nexit\n";
  WriteFile(work / "dosbox.conf", config.str());
  Run({"timeout", "300", "dosbox", "-conf", (work / "dosbox.conf").string()}, work,
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + work.string()});
}

// Exits 77, skipped, where the FreeDOS floppy is absent: the script says so.
void RunInFreeDos(const fs::path& work) {
  const int status = Run({"python3", FREEDOS_SCRIPT, "boot", work.string()}, work, {});
  if (status != 0) exit(status);
}

void RunInWine(const fs::path& work) {
  const fs::path prefix = work.parent_path() / "wineprefix";
  Run({"timeout", "600", "wine", "cmd", "/c", "run.cmd"}, work,
      {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="});
}

struct Tally {
  int passed = 0;
  int failed = 0;
  void Check(bool ok, const std::string& what, const std::string& detail) {
    if (ok) {
      ++passed;
    } else {
      ++failed;
      std::cout << "FAILED: " << what << "\n" << detail << "\n";
    }
  }
};

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    if (c == '\n') {
      shown += "\\n\n";
    } else if (c < 32 || c >= 127) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// The use-case scripts' expected lines name today's date as {daynumber}, {dd}, {ddpad}, {mm}, {mmpad}, {yyyy}.
std::string WithToday(std::string text) {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  const int yyyy = local.tm_year + 1900, mm = local.tm_mon + 1, dd = local.tm_mday;
  const auto pad = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const std::map<std::string, std::string> values = {
      {"{daynumber}", std::to_string(DayNumberFromDate({static_cast<int16_t>(yyyy), static_cast<int16_t>(mm),
                                                        static_cast<int16_t>(dd)}))},
      {"{dd}", std::to_string(dd)}, {"{ddpad}", pad(dd)}, {"{mm}", std::to_string(mm)},
      {"{mmpad}", pad(mm)},         {"{yyyy}", std::to_string(yyyy)}};
  for (const auto& [name, value] : values) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  }
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (const char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || kTargets.count(argv[1]) == 0) {
    std::cerr << "usage: run_cases dos|freedos|windows PROGRAM_DIR WORK_DIR SCENARIO_DIR EXAMPLES_FILE\n";
    return 2;
  }
  const std::string targetName = argv[1];
  const Target& target = kTargets.at(targetName);
  // FreeDOS runs the DOS build's rows.
  const std::string platformName = targetName == "freedos" ? "dos" : targetName;
  const fs::path programs = argv[2], work = argv[3], scenarios = argv[4];
  fs::remove_all(work);
  fs::create_directories(work);
  if (!target.blankDirectory.empty()) fs::create_directories(work / target.blankDirectory);
  for (const char* program : {"prendiva", "selkomar"}) {
    const std::string file = ProgramName(target, program) + target.extension;
    fs::copy_file(programs / file, work / file);
    if (!target.blankDirectory.empty()) fs::copy_file(programs / file, work / target.blankDirectory / file);
  }
  // Each scenario script goes beside the programs; its expected output beside it in the source tree.
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(scenarios)) {
    if (entry.path().extension() == ".expected") continue;
    if (entry.path().extension() != ".BAT" && entry.path().extension() != ".cmd") continue;
    fs::copy_file(entry.path(), work / entry.path().filename());
    scripts.push_back(entry.path());
  }

  const std::vector<cases::Case> table = cases::Load(CASES_FILE, platformName);
  std::string batch = "@ECHO OFF\r\n";
  for (size_t i = 0; i < table.size(); ++i) batch += CaseLines(target, table[i], static_cast<int>(i + 1));
  for (const fs::path& script : scripts) batch += "CALL " + script.filename().string() + "\r\n";
  const std::vector<Example> examples = ExamplesOf(argv[5], target);
  for (const Example& example : examples) {
    const std::string output = example.name + ".OUT";
    const std::string script = example.name + target.scriptExtension;
    if (platformName == "dos") {
      WriteFile(work / script, CapturedForDosBox(example.script, output, targetName == "freedos"));
      batch += "CALL " + script + "\r\n";
    } else {
      WriteFile(work / script, example.script);
      batch += "call " + script + " > " + output + "\r\n";
    }
  }
  WriteFile(work / target.batchFile, batch);

  if (targetName == "dos") {
    RunInDosBox(work);
  } else if (targetName == "freedos") {
    RunInFreeDos(work);
  } else {
    RunInWine(work);
  }

  Tally tally;
  for (size_t i = 0; i < table.size(); ++i) {
    const cases::Case& c = table[i];
    const int index = static_cast<int>(i + 1);
    const std::string expected = cases::Render(c, platform::LineEnd::kCrLf, platform::Drawing::kCodePage437);
    const std::string actual = ReadFile(work / CaseFile(index, "OUT"));
    const std::string what = "cases.txt line " + std::to_string(c.line) + " (" + CaseFile(index, "OUT") + ")";
    tally.Check(actual == expected, what, "expected:\n" + Shown(expected) + "\nactual:\n" + Shown(actual));
    tally.Check(fs::exists(work / CaseFile(index, "ST")), what + " exit status",
                "expected " + std::to_string(c.status));
  }
  for (const fs::path& script : scripts) {
    fs::path expectedFile = script;
    expectedFile.replace_extension(".expected");
    const std::string expected = WithCrLf(WithToday(ReadFile(expectedFile)));
    fs::path outputFile = work / script.filename();
    outputFile.replace_extension(target.upperCaseNames ? ".OUT" : ".out");
    const std::string actual = ReadFile(outputFile);
    tally.Check(actual == expected, script.filename().string(),
                "expected:\n" + Shown(expected) + "\nactual:\n" + Shown(actual));
  }
  tally.Check(!examples.empty(), "examples for " + target.examplesFor, "none found");
  for (const Example& example : examples) {
    const std::string actual = ReadFile(work / (example.name + ".OUT"));
    tally.Check(actual == example.prints, "example " + example.name,
                "script:\n" + example.script + "expected:\n" + Shown(example.prints) + "\nactual:\n" + Shown(actual));
  }
  std::cout << targetName << ": " << tally.passed << " passed, " << tally.failed << " failed\n";
  return tally.failed == 0 ? 0 : 1;
}
