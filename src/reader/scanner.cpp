#include "reader/scanner.h"

std::int32_t LineNumber = 0;
