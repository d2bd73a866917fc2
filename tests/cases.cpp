// Reads the case table; its format is described at the head of tests/cases.txt.
#include "tests/cases.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace cases {
namespace {

std::string Unescape(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char kind = text[++i];
    switch (kind) {
      case 's': result += ' '; break;
      case 't': result += '\t'; break;
      case 'a': result += '\a'; break;
      case '\\': result += '\\'; break;
      case 'x':
        result += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default: throw std::runtime_error("unknown escape \\" + std::string(1, kind));
    }
  }
  return result;
}

std::vector<std::string> SplitArguments(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word == "''" ? std::string() : Unescape(word));
  return words;
}

void ReplaceAll(std::string* text, const std::string& name, const std::string& value) {
  for (size_t at; (at = text->find(name)) != std::string::npos;) text->replace(at, name.size(), value);
}

// "= text", "=" or "+ text" as a piece of output.
Piece OutputPiece(const std::string& line, const std::string& examplesPlace) {
  std::string text = line.size() > 2 ? line.substr(2) : std::string();
  ReplaceAll(&text, "{version}", DAYNUMBER_VERSION);
  ReplaceAll(&text, "{copyright}", DAYNUMBER_COPYRIGHT);
  ReplaceAll(&text, "{examples}", examplesPlace);
  return Piece{Unescape(text), line[0] == '='};
}

bool Names(const std::string& list, const std::string& platform) {
  std::istringstream words(list);
  for (std::string word; words >> word;) {
    if (word == platform) return true;
  }
  return false;
}

std::ifstream Open(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  return file;
}

}  // namespace

std::string Case::Name() const { return program + "_line" + std::to_string(line); }

std::string ExamplesPlace(const std::string& path, const std::string& platform) {
  std::ifstream file = Open(path);
  const std::string directive = "where " + platform + " ";
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(directive, 0) != 0) continue;
    std::string place = line.substr(directive.size());
    ReplaceAll(&place, "{archive}", DAYNUMBER_ARCHIVE);
    ReplaceAll(&place, "{docdir}", DAYNUMBER_DOCDIR);
    return place;
  }
  throw std::runtime_error(path + ": no line \"" + directive + "\"");
}

std::vector<Case> Load(const std::string& path, const std::string& platform) {
  const std::string examplesPlace = ExamplesPlace(path, platform);
  std::ifstream file = Open(path);
  std::map<std::string, std::vector<Piece>> blocks;
  std::vector<Case> result;
  std::vector<Piece>* target = nullptr;
  std::string blockName;
  Case current;
  bool runsHere = true;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#' || line.rfind("where ", 0) == 0) continue;
    if (line == "[end]") {
      target = nullptr;
    } else if (line[0] == '[') {
      blockName = line.substr(1, line.size() - 2);
      target = &blocks[blockName];
    } else if (line.rfind("$ ", 0) == 0) {
      std::vector<std::string> words = SplitArguments(line.substr(2));
      current = Case{number, words.at(0), {words.begin() + 1, words.end()}, {}, -1};
      target = &current.expected;
      runsHere = true;
    } else if (line[0] == '=' || line[0] == '+') {
      target->push_back(OutputPiece(line, examplesPlace));
    } else if (line[0] == '%') {
      if (platform == "posix") target->push_back(OutputPiece("=" + line.substr(1), examplesPlace));
    } else if (line[0] == '@') {
      // "@name", or "@name only PLATFORM...": the block's lines, there only.
      const size_t end = line.find(' ');
      const auto block = blocks.find(line.substr(1, end == std::string::npos ? end : end - 1));
      if (block == blocks.end()) throw std::runtime_error("unknown block " + line);
      if (end != std::string::npos && line.compare(end, 6, " only ") != 0) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": cannot read " + line);
      }
      if (end == std::string::npos || Names(line.substr(end + 6), platform)) {
        target->insert(target->end(), block->second.begin(), block->second.end());
      }
    } else if (line.rfind("only ", 0) == 0) {
      runsHere = Names(line.substr(5), platform);
    } else if (line.rfind("exit ", 0) == 0) {
      current.status = std::stoi(line.substr(5));
      if (runsHere) result.push_back(current);
      target = nullptr;
    } else {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": cannot read " + line);
    }
  }
  return result;
}

std::string Render(const Case& testCase, platform::LineEnd lineEnd, platform::Drawing drawing) {
  static const std::pair<std::string, char> kDrawing[] = {
      {"\xE2\x94\x80", '\xC4'}, {"\xE2\x94\x98", '\xD9'}, {"\xE2\x94\x82", '\xB3'}};
  std::string bytes;
  for (const Piece& piece : testCase.expected) {
    std::string text = piece.bytes;
    if (drawing == platform::Drawing::kCodePage437) {
      for (const auto& [utf8, cp437] : kDrawing) {
        for (size_t at; (at = text.find(utf8)) != std::string::npos;) text.replace(at, utf8.size(), 1, cp437);
      }
    }
    bytes += text;
    if (piece.lineEnd) bytes += lineEnd == platform::LineEnd::kCrLf ? "\r\n" : "\n";
  }
  return bytes;
}

}  // namespace cases

namespace cases {
void PrintTo(const Case& testCase, std::ostream* out) { *out << "cases.txt line " << testCase.line; }
}  // namespace cases
