/*
 * Repeats consultations on the loaded rules until the user declines. The screen frame is drawn
 * once, before the loop; each pass then works in the text window inside it, from the optional
 * introduction through solving the goal to the result and, on request, the rules behind it.
 */
#include "control/consultation.h"

#include <cstdint>

#include "control/going_back.h"
#include "inference/display.h"
#include "inference/solver.h"
#include "kb/index.h"
#include "kb/records.h"
#include "platform/console.h"
#include "reader/loader.h"
#include "screen/keyboard.h"
#include "screen/regions.h"
#include "screen/windows.h"

namespace {

constexpr std::uint8_t FrameAttr = 0x1F;

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One character, no echo; a key without a character gives 0 here and its scan code to
// the next read.
char ReadAnswer() { return UpCase(ReadChar()); }

}  // namespace

void RunConsultations() {
  ClearRegion(0x0117, CurrentAttr);
  DrawFrame(1, 1, 80, 23, 2, FrameAttr);
  SetConsultationWindow();
  ClearWindow();
  char another;
  do {
    if (IntroDefined) ShowIntro();
    HideCursor();
    SolveGoalWithWayBack();
    ClearWindow();
    WriteText(ResultLabel);
    ShowValues(FindAttribute(GoalName, false));
    ShowCursor();
    WriteText("Do you want to see my reasoning <y/n> ? ");
    if (ReadAnswer() == 'Y') ShowReasoning();
    GotoXY(1, 3);
    WriteText("Do you want another consultation <y/n> ? ");
    // Any key but y or Y ends the cycle, as does the 0 of a key without a character.
    another = ReadAnswer();
    // The reset waits until here because the result and the reasoning above still show this
    // consultation's state.
    ResetConsultation();
    ClearWindow();
  } while (another == 'Y');
}

void ShowIntro() {
  IntroList.ForEach([](ListNode* n) { WriteLine(static_cast<TextItem*>(n)->GetText()); });
  GotoXY(1, 19);
  WriteText("Press any key to continue ");
  ReadKeyCode();
  ClearWindow();
}
