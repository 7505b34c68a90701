#include "control/startup.h"

#include "control/consultation.h"
#include "control/welcome.h"
#include "kb/index.h"
#include "kb/records.h"
#include "platform/console.h"
#include "reader/loader.h"
#include "reader/scanner.h"

std::uint8_t InitialAttr = 0;
ExitProcedure PreviousExitHandler = nullptr;

void StartValues() {
  InitialAttr = 0;
  PreviousExitHandler = nullptr;
  QuestionWindow = PopupWindow();
  PreviousTickHandler = nullptr;
  GoalName = Text();
  GoalDefined = false;
  IntroDefined = false;
  RuleCount = 0;
  LineNumber = 0;
  LastLoadFailure = LoadFailure();
  RuleFileName.clear();
  AttributeList.Init();
  FiredList.Init();
  IntroList.Init();
  RuleList.Init();
  kb_index::Reset();  // the index beside the lists starts as empty as they do
}

void ProgramMain() {
  StartValues();
  InitScreen();
  if (DosVersion().Major < 2) {
    WriteLine("Sorry, but this program runs only under DOS 2.0 and up");
    Halt(1);
  }
  InitialAttr = AttrAtCursor();
  CurrentAttr = MainAttr;
  PreviousExitHandler = SetExitHandler(ExitHandler);
  QuestionWindow.Init(6, 6, 75, 18, 2, 1, 0, 1);
  ShowWelcome();
  LoadRuleFile();
  RunConsultations();
  QuestionWindow.Done(0);
  Halt(0);
}

void ExitHandler() {
  SetExitHandler(PreviousExitHandler);
  // Before ShowWelcome has kept a previous handler, ClockTick was never installed and the
  // vector is left as it is.
  if (PreviousTickHandler) SetIntVec(TimerTickVector, PreviousTickHandler);
  CurrentAttr = InitialAttr;
  SetTextWindow(1, 1, 80, 25);
  ClearWindow();
  WriteText("Goodbye from ");
  WriteText(TitleText);
  WriteLine();
}
