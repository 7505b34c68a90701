// The program's entry and exit: start-up, shutdown and the exit handler.
#pragma once

#include <cstdint>

#include "kb/lists.h"
#include "platform/dos.h"
#include "platform/text.h"
#include "screen/windows.h"
#include "version.h"

inline const Text TitleText = "Quimbrel";
inline constexpr const char* VersionText = "V" QUIMBREL_VERSION;

extern std::uint8_t InitialAttr;
extern ExitProcedure PreviousExitHandler;

// Every global at its program-start value and the four lists empty, as a freshly loaded
// program finds them (runs in one process, as tests and the tool make them, depend on it).
void StartValues();

// The whole program: start-up, loading, consultations, shutdown.
void ProgramMain();

// Runs at every end of the program once start-up has installed it.
void ExitHandler();
