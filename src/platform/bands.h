// Platform internals: a large picture's work shared out in horizontal bands
// among a few threads (the PNG encoder, the vector module). Header only, so
// that the program and its modules use the same rule.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// At most this many threads work on one picture: past it the memory
// bandwidth, not the processors, sets the pace.
constexpr int kMaxBandThreads = 8;
// Bands a thread takes on average: parts of the map hold far more coast
// than others, and smaller bands even the threads' work out.
constexpr int kBandsPerThread = 4;
// Rows of the smallest band worth a thread of its own.
constexpr int kMinBandRows = 64;

// How many bands a picture of height rows is cut into.
inline int BandCount(int height) {
  const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxBandThreads);
  return std::clamp(height / kMinBandRows, 1, kBandsPerThread * threads);
}

// Band b's rows [first, end) of a picture of height rows cut into count bands.
inline int BandFirstRow(int b, int count, int height) { return int(int64_t(height) * b / count); }

// Runs work(b) once for every band b in [0, count), on up to
// kMaxBandThreads threads (the caller's one of them); returns when all are done.
template <class Work>
void RunBands(int count, Work&& work) {
  const int threads = std::clamp(std::min(int(std::thread::hardware_concurrency()), count), 1, kMaxBandThreads);
  std::atomic<int> next{0};
  auto run = [&] {
    for (int b = next++; b < count; b = next++) work(b);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(run);
  run();
  for (std::thread& t : helpers) t.join();
}
