/*
 * Lends QuestionWindow to short explanations: what OpenPopup returns must be handed to ClosePopup,
 * which puts the colour back.
 */
#include "inference/popup.h"

#include "platform/console.h"
#include "screen/windows.h"

namespace {
constexpr std::uint8_t PopupAttr = 0x20;
// Counted within the text window OpenPopup sets: screen rows 8 to 16 make nine.
constexpr int PopupLastRow = 9;
}  // namespace

std::uint8_t OpenPopup() {
  // The frame is drawn by screen positions.
  SetTextWindow(1, 1, 80, 25);
  QuestionWindow.Open();
  std::uint8_t saved = CurrentAttr;
  CurrentAttr = PopupAttr;
  SetTextWindow(8, 8, 73, 16);
  return saved;
}

void ShowContinueLine() {
  GotoXY(1, PopupLastRow);
  WriteText("Press any key to continue ");
}

void ClosePopup(std::uint8_t savedAttr) {
  QuestionWindow.Close();
  CurrentAttr = savedAttr;
  SetConsultationWindow();
}
