// The consultation cycle: the program's main loop.
#pragma once

// Draws the consultation screen and runs consultations until the user declines another.
void RunConsultations();

// The introduction's lines, then a key.
void ShowIntro();
