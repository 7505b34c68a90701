// The exit codes that every subcommand of quimbrel-kb shares.
#pragma once

inline constexpr int UsageExitCode = 2;
// Standard output, standard error or a file could not be written (the file as it was).
inline constexpr int WriteFailedExitCode = 74;
// The host gave no more memory.
inline constexpr int OutOfMemoryExitCode = 71;
// The end of every subcommand's table of exit codes in its --help.
inline constexpr const char* SharedExitCodesHelp =
    "  71 out of memory\n"
    "  74 standard output or error, or a file it writes, could not be written (the file as it "
    "was)\n";
