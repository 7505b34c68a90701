// The pop-up QuestionWindow as the explanation and the reasoning use it.
#pragma once

#include <cstdint>

// Opens QuestionWindow over the screen and makes the inside of its frame the text window,
// in black on green. Gives back the attribute that ClosePopup restores.
std::uint8_t OpenPopup();

// "Press any key to continue " on the last row of the open pop-up.
void ShowContinueLine();

// Closes QuestionWindow, restores the attribute and makes the consultation window current.
void ClosePopup(std::uint8_t savedAttr);
