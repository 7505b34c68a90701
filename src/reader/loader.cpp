#include "reader/loader.h"

#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "reader/keywords.h"
#include "screen/keyboard.h"
#include "screen/regions.h"

Text GoalName;
std::string RuleFileName;
bool GoalDefined = false;
bool IntroDefined = false;
std::int32_t RuleCount = 0;

namespace {

constexpr std::uint16_t EscKeyCode = 256 + 27;
constexpr int DialogColumn = 14;

// Closes the rule file however loading ends.
struct OpenFileGuard {
  TextFile& File;
  ~OpenFileGuard() { CloseTextFile(File); }
};

// Tries Name, then Prefix in front of it. RuleFileName names the file while it opens,
// whose first read may fail, and after.
bool TryOpen(RuleScanner& scanner, const std::string& prefix) {
  for (const std::string& name : {scanner.FileName, prefix + scanner.FileName}) {
    RuleFileName = name;
    if (OpenTextFile(scanner.RuleFile, name)) return true;
  }
  RuleFileName.clear();
  return false;
}

void AskFileName(RuleScanner& scanner) {
  GotoXY(DialogColumn, 18);
  WriteText("What is the name of the rule file? ");
  scanner.FileName = ReadHostLine();
  ClearRegion(19 * 256 + 20, CurrentAttr);  // where a long name's echo ran on to
  // "." names a directory, which never opens: the not-found message follows.
  if (scanner.FileName.empty()) scanner.FileName.push_back('.');
}

// Writes Name (the host's bytes) at the cursor as the screen can show it, wrapping as the
// console does, but no further than the end of row 23: the rows below belong to the
// messages and the status line.
void WriteFileName(std::string_view hostName) {
  const std::string shown = HostToCp437(hostName);
  std::string_view name = shown;
  constexpr int lastNameRow = 23, columns = 80;
  name = name.substr(0, static_cast<std::size_t>((lastNameRow - WhereY()) * columns + columns - WhereX() + 1));
  while (!name.empty()) {
    const std::string_view part = name.substr(0, Text::MaxLength);
    WriteText(Text(part));
    name.remove_prefix(part.size());
  }
}

void BeginStatement(RuleScanner& scanner, StatementKind kind) {
  scanner.Statement = kind;
  scanner.StatementLine = LineNumber;
  if (LoadListener* listener = CurrentLoadListener()) listener->StatementBegun(kind, LineNumber);
}

}  // namespace

void OpenRuleFile(RuleScanner& scanner) {
  bool nameKnown = ParamCount() == 1;
  if (nameKnown) scanner.FileName = ParamString(1);
  std::string directoryPrefix = GetEnvString("EXPERT$");
  directoryPrefix.erase(0, directoryPrefix.find_first_not_of(Blank));
  for (;;) {
    if (!nameKnown) AskFileName(scanner);
    nameKnown = true;
    if (TryOpen(scanner, directoryPrefix)) break;
    GotoXY(DialogColumn, 19);
    WriteText("I can't find the file you want!");
    GotoXY(DialogColumn, 20);
    WriteText("Press any key to continue (<esc> to exit) ");
    if (ReadKeyCode() == EscKeyCode) Halt(1);
    ClearRegion(17 * 256 + 20, CurrentAttr);
    nameKnown = false;
  }
  GotoXY(DialogColumn, 18);
  WriteText("Loading file ");
  WriteFileName(scanner.FileName);
  // Messages begin below the name: on row 19 when it fits on its own row.
  const int messageRow = WhereX() == 1 ? WhereY() : WhereY() + 1;
  ClearToEndOfRow();
  GotoXY(DialogColumn, messageRow);
  scanner.ReadBuffer = static_cast<std::uint8_t*>(HeapAlloc(ReadBufferSize));
  SetTextBuffer(scanner.RuleFile, scanner.ReadBuffer, ReadBufferSize);
}

void LoadRuleFile() {
  RuleScanner scanner;
  LastLoadFailure = LoadFailure();
  GoalDefined = false;
  IntroDefined = false;
  scanner.Line = Text();
  OpenFileGuard guard{scanner.RuleFile};
  OpenRuleFile(scanner);
  for (;;) {
    NextToken(scanner);
    if (scanner.Token.IsEmpty()) break;
    const std::optional<StatementKind> kind = StatementOpenedBy(scanner.Token.View());
    if (!kind) {
      if (LoadListener* listener = CurrentLoadListener()) listener->WordSkipped(scanner.Token);
      continue;
    }
    BeginStatement(scanner, *kind);
    switch (*kind) {
      case StatementKind::Rule: ParseRule(scanner); break;
      case StatementKind::Prompt: ParsePrompt(scanner); break;
      case StatementKind::Goal: ParseGoal(scanner); break;
      case StatementKind::Intro: ParseIntro(scanner); break;
      case StatementKind::Answers: ParseAnswers(scanner); break;
    }
  }
  if (!GoalDefined) {
    ReportLoadFailure({.What = LoadFailure::NoGoalStatement, .Line = LineNumber});
    WriteLine("No goal statement found!");
    Halt(1);
  }
  CloseTextFile(scanner.RuleFile);
  HeapRelease(scanner.ReadBuffer, ReadBufferSize);
  scanner.ReadBuffer = nullptr;
}
