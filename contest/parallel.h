// Runs a few pieces of one computation on threads of its own, for the
// recount's sorting and counting of a large log. The threads live only
// inside RunParts: all of them are joined before it returns or throws, and
// they touch nothing but what the pieces are given. Plain C++.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace rdxc {

// Calls piece(i) for every i below count, each on a thread of its own (piece
// 0 on the calling thread), and returns once all have returned. The first
// exception of a piece in index order is thrown again, after all have ended.
inline void RunParts(std::size_t count, const std::function<void(std::size_t)>& piece) {
  std::vector<std::exception_ptr> failures(count);
  std::vector<std::thread> threads;
  threads.reserve(count);
  const auto run = [&](std::size_t i) {
    try {
      piece(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  try {
    for (std::size_t i = 1; i < count; ++i) threads.emplace_back(run, i);
  } catch (...) {
    // No thread to be had: the rest runs here.
    for (std::size_t i = threads.size() + 1; i < count; ++i) run(i);
  }
  if (count > 0) run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rdxc
