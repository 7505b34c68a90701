// The DOS services: version, date and time, interrupt vectors, environment, command
// line, heap, termination and the exit chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/text.h"

struct DosVersionInfo {
  std::uint8_t Major, Minor;
};
DosVersionInfo DosVersion();  // 21h/30h
DosDate DosGetDate();         // 21h/2Ah
DosTime DosGetTime();         // 21h/2Ch

inline constexpr std::uint8_t TimerTickVector = 0x1C;
InterruptHandler GetIntVec(std::uint8_t vector);              // 21h/35h (only 1Ch exists)
void SetIntVec(std::uint8_t vector, InterruptHandler handler);  // 21h/25h

// The command line: its parameters as code page 437 texts, from 1.
int ParamCount();
Text ParamStr(int index);
// An environment variable as code page 437 text; empty when it is not set.
Text GetEnv(const char* name);
// The same, whole and in the host's own bytes, as file names need them: a name may be
// longer than a Text holds and hold characters that the code page lacks.
std::string ParamString(int index);
std::string GetEnvString(const char* name);

// Heap blocks. Exhaustion ends the program with exit code 203, whether the heap reached
// its limit or the host had no more memory to give (anywhere in the program: the machine
// ends it the same way). Only the program flow may use them (not a tick handler): they do
// without the machine lock.
void* HeapAlloc(std::size_t size);
void HeapRelease(void* block, std::size_t size);
inline constexpr int HeapExhaustedExitCode = 203;
// Whether the last exhaustion was the host's, below the heap's limit.
bool HostMemoryRefused();
void NoteHostMemoryRefused(bool refused);

// Ends the program with Code: the exit chain runs, then the program is gone.
[[noreturn]] void Halt(int code);

// Installs Handler as the exit procedure and gives back the one installed before. The
// chain runs at the program's end: each procedure may reinstate its predecessor, which
// then runs next.
ExitProcedure SetExitHandler(ExitProcedure handler);

// Calls of the platform's text file services: at each read the break key is noticed, as
// DOS with break checking on notices it there; at an open and when the first lines are
// read the screen so far is shown, since reading may take a while.
void DosFileRead();
void DosFileOpen();
void DosFileLinesBegin();
