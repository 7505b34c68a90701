// What the tool's Graphviz drawings share.
#pragma once

#include <string>

// A DOT string: the text in double quotes, with its quotes and backslashes escaped. Of the
// file's texts (code page 437), and of the tool's own (UTF-8).
std::string DotString(const std::string& cp437);
std::string DotUtf8String(const std::string& utf8);
