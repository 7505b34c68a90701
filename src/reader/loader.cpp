#include "reader/loader.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "screen/keyboard.h"
#include "screen/regions.h"

Text GoalName;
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

bool TryOpen(RuleScanner& scanner, const Text& prefix) {
  return OpenTextFile(scanner.RuleFile, scanner.FileName) ||
         OpenTextFile(scanner.RuleFile, prefix + scanner.FileName);
}

void AskFileName(RuleScanner& scanner) {
  GotoXY(DialogColumn, 18);
  WriteText("What is the name of the rule file? ");
  scanner.FileName = ReadLine().Copy(0, FileNameMax);
  // "." names a directory, which never opens: the not-found message follows.
  if (scanner.FileName.IsEmpty()) scanner.FileName = ".";
}

void BeginStatement(RuleScanner& scanner, StatementKind kind) {
  scanner.Statement = kind;
  scanner.StatementLine = LineNumber;
  if (LoadListener* listener = CurrentLoadListener()) listener->StatementBegun(kind, LineNumber);
}

}  // namespace

void OpenRuleFile(RuleScanner& scanner) {
  bool nameKnown = ParamCount() == 1;
  if (nameKnown) scanner.FileName = ParamStr(1).Copy(0, FileNameMax);
  Text directoryPrefix = GetEnv("EXPERT$").Copy(0, FileNameMax);
  StripLeadingBlanks(directoryPrefix);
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
  WriteText(scanner.FileName);
  ClearToEndOfRow();
  GotoXY(DialogColumn, 19);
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
    Text keyword = LowerCaseCopy(scanner.Token);
    if (keyword == "if") {
      BeginStatement(scanner, StatementKind::Rule);
      ParseRule(scanner);
    } else if (keyword == "prompt") {
      BeginStatement(scanner, StatementKind::Prompt);
      ParsePrompt(scanner);
    } else if (keyword == "goal") {
      BeginStatement(scanner, StatementKind::Goal);
      ParseGoal(scanner);
    } else if (keyword == "intro") {
      BeginStatement(scanner, StatementKind::Intro);
      ParseIntro(scanner);
    } else if (LoadListener* listener = CurrentLoadListener()) {
      listener->WordSkipped(scanner.Token);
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
