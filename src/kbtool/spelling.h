// Words that differ a little: a misspelt keyword, a value spelt two ways.
#pragma once

#include <string>
#include <string_view>

// The number of edits (a character changed, added or removed, or two neighbours swapped)
// from A to B when that is at most one; 2 otherwise.
int SmallEditDistance(std::string_view a, std::string_view b);

// The keyword that Word (already in lower case) is a slip of the pen for, or empty.
std::string_view MisspeltKeyword(std::string_view word);

// Text (code page 437) with case, blanks and hyphens set aside.
std::string Folded(const std::string& text);
