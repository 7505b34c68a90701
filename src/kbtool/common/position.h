// Where in a rule file the reader found something.
#pragma once

#include <cstdint>

struct Position {
  std::int32_t Line = 0;    // from 1; 0: none
  std::int32_t Column = 0;  // from 1; 0: the whole line
};
