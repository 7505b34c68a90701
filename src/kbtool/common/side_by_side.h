// Work spread over a few threads: pieces that share only what they read, such as the
// checks of one copy or the findings printed a block at a time.
#pragma once

#include <cstddef>
#include <functional>

// Calls Task(0) ... Task(Count - 1), a few at once on threads of their own and on this one,
// and returns when all have returned; the first exception a task throws is thrown here.
void SideBySide(std::size_t count, const std::function<void(std::size_t)>& task);
