// The walked tree of consultations drawn: as indented text, or as a Graphviz graph. Each
// question with the rule that asks it, each answer under it, each path's end with its
// result.
#pragma once

#include <cstdio>
#include <string>

#include "kbtool/common/kb_copy.h"
#include "kbtool/explore/walk.h"

void WriteWalkTree(const KbCopy& kb, const Walk& walk, std::FILE* to);

// Title is UTF-8.
void WriteWalkDot(const KbCopy& kb, const Walk& walk, const std::string& title, std::FILE* to);
