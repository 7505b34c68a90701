// The walk's paths as the cases of a case file that test reads: every path, or a small
// set of paths that together fire every rule, reach every result and give every answer
// that some path fires, reaches or gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbtool/explore/walk.h"

// The ends of the paths of a cover, chosen greedily: each time the path that adds the
// most not yet covered, the shorter of two that add as much.
std::vector<std::int32_t> CoveringPaths(const Walk& walk);

struct PathCases {
  std::vector<std::string> Lines;  // of the case file, UTF-8
  std::size_t Cases = 0;
};

// A case for each of Ends that reached a result, each consulted again for it. Only while
// the knowledge base stands.
PathCases PathCaseLines(const Walk& walk, const std::vector<std::int32_t>& ends);
