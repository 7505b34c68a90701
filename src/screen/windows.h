// The program's fixed places on the screen: the consultation window inside the frame, the
// pop-up QuestionWindow of the explanation and the reasoning, and the main colours.
#pragma once

#include <cstdint>

#include "screen/regions.h"

inline constexpr std::uint8_t MainForeground = 7;
inline constexpr std::uint8_t MainBackground = 1;
inline constexpr std::uint8_t MainAttr = MainBackground * 16 + MainForeground;

extern PopupWindow QuestionWindow;

// Makes the consultation window (screen columns 3 to 77, rows 3 to 22) the text window.
void SetConsultationWindow();
