// A file written whole or not at all: a temporary file in the same folder, flushed to the
// disk, then renamed over the file, so that a reader never meets half of it.
#pragma once

#include <string>
#include <string_view>

// Empty on success, else why it failed (the file is then as it was).
std::string WriteWholeFile(const std::string& path, std::string_view content);
