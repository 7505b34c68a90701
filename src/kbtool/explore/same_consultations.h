// Which parts of the walked tree come to the same: from two nodes of the same kind, every
// path ends in one and the same result, or the same answers meet the same questions and
// end in the same results.
#pragma once

#include <cstdint>
#include <vector>

#include "kbtool/explore/walk.h"

// A kind for each node, by node index. A node with a part not walked is a kind of its own.
std::vector<std::int32_t> ConsultationKinds(const Walk& walk);
