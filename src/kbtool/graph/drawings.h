// A knowledge base drawn from its goal down: as a Graphviz graph, or as an indented tree.
#pragma once

#include <cstdio>
#include <string>

#include "kbtool/common/kb_copy.h"

struct DotLayout {
  int From = -1;               // the attribute drawn at the top with what is below it; -1: all
  std::string RankDir = "TB";  // Graphviz's: TB, LR, BT or RL
};

// A DOT digraph: the goal at the top, each rule a small node under the attribute it
// concludes, with edges to the attributes its premises name. Asked attributes carry their
// prompt as tooltip; what the goal never reaches is grey.
void WriteDot(const KbCopy& kb, const std::string& title, const DotLayout& layout, std::FILE* to);

// From the goal, or from the attribute From: the rules that conclude it and the
// attributes their premises name, each attribute and rule unfolded once and referred to
// after that; from the goal, then what it never reaches.
void WriteTree(const KbCopy& kb, int from, std::FILE* to);
