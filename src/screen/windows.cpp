/*
 * Defines the shared pop-up and a text window of 75 by 20 cells.
 */
#include "screen/windows.h"

#include "platform/console.h"

PopupWindow QuestionWindow;

void SetConsultationWindow() { SetTextWindow(3, 3, 77, 22); }
