// Why a rule file cannot be used, told the way check tells it: each error that ends the
// program, with the source line and its notes.
#pragma once

#include <cstdio>
#include <string>

// For a readable file whose load ended the program.
void PrintRuleFileErrors(const std::string& file, std::FILE* to);
