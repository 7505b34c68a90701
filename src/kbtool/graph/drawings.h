// A knowledge base drawn from its goal down: as a Graphviz graph, or as an indented tree.
#pragma once

#include <cstdio>
#include <string>

#include "kbtool/common/kb_copy.h"

// A DOT digraph: the goal at the top, each rule a small node under the attribute it
// concludes, with edges to the attributes its premises name. Asked attributes carry their
// prompt as tooltip; what the goal never reaches is grey.
void WriteDot(const KbCopy& kb, const std::string& title, std::FILE* to);

// The goal, the rules that conclude it and the attributes their premises name, each
// attribute unfolded once; then what the goal never reaches.
void WriteTree(const KbCopy& kb, std::FILE* to);
