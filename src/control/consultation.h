// The consultation cycle: the program's main loop.
#pragma once

// Draws the consultation screen and runs consultations until the user declines another.
void RunConsultations();

// Gives back what a consultation added to the knowledge base: every attribute's values
// and Traced flag, and the fired rules.
void ResetConsultation();

// The introduction's lines, then a key.
void ShowIntro();

// Makes the consultation window (screen columns 3 to 77, rows 3 to 22) the text window.
void SetConsultationWindow();
