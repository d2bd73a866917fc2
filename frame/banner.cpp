// The banner and the lines that open both help screens.
#include "frame/frame.h"
#include "platform/platform.h"

namespace {

constexpr char kAttribution[] = {',', ' ', 'b', 'a', 't', 'c', 'h', ' ', 't', 'o', 'o', 'l'};
constexpr char kAuthorLetters[] = {'D', 'a', 'y', '-', 'n', 'u', 'm', 'b', 'e', 'r', ' ', 't', 'e', 'a', 'm'};

// Assembled letter by letter, so that the name stands in no single string of the binary.
Text AuthorName() {
  static char name[sizeof kAuthorLetters];
  for (size_t i = 0; i < sizeof kAuthorLetters; ++i) name[i] = kAuthorLetters[i];
  return Text{name, sizeof name};
}

// Empty until an entry sets it: zero-initialized, no constructor.
Text longOptionHelp;

}  // namespace

void ShowBanner(Text programName, Text version, Text releaseDate) {
  WriteText(programName);
  for (const char& letter : kAttribution) WriteText(Text{&letter, 1});
  WriteText(Literal(". "));
  WriteText(AuthorName());
  WriteText(Literal(", (Ver. "));
  WriteText(version);
  WriteText(Literal(") "));
  WriteLine(releaseDate);
  WriteLine(Literal("Day-number tools project"));
}

Text ContactLine() { return Literal("Issues: the project's tracker"); }

void WriteExamplesLine() {
  // What the long options add comes first; asked before, so that a build whose platform reads none
  // (DOS) drops the lines with the question.
  if (platform::LongOptions()) WriteLines(longOptionHelp);
  WriteText(Literal("Examples: EXAMPLES.TXT in "));
  WriteLine(platform::ExamplesPlace());
  // A GNU help lists the long options it reads.
  if (platform::LongOptions()) {
    WriteLine(Literal("      --help     this help screen"));
    WriteLine(Literal("      --version  the program's version and licence"));
  }
}

void SetLongOptionHelp(Text lines) { longOptionHelp = lines; }

// As GNU programs write it: name, package and version, the copyright, the licence, no warranty.
void ShowVersion(Text programName) {
  WriteText(programName);
  WriteLine(Literal(" (daynumber-tools) " DAYNUMBER_VERSION));
  WriteLine(Literal(DAYNUMBER_COPYRIGHT));
  WriteLine(Literal("License MIT <https://opensource.org/licenses/MIT>."));
  WriteLine(Literal("This is free software: you are free to change and redistribute it."));
  WriteLine(Literal("There is NO WARRANTY, to the extent permitted by law."));
}

void ShowHelpHead(Text programName, ShowUsageFunction showUsage) {
  ShowBanner(programName, Literal(DAYNUMBER_VERSION), Literal("Sun 25-Jan-2009"));
  WriteLine(ContactLine());
  WriteLine();
  showUsage();
  WriteLine();
}
