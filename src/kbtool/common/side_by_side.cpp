#include "kbtool/common/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void SideBySide(std::size_t count, const std::function<void(std::size_t)>& task) {
  // A few: the machine is often shared, and the pieces are few and uneven.
  constexpr std::size_t MostThreads = 4;
  const std::size_t threads =
      std::min({count, MostThreads, std::size_t{std::max(1u, std::thread::hardware_concurrency())}});
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      try {
        task(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failing);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads);  // a thread started is never lost to a vector that could not grow
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those there are, this one among them, do it all.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
