// Platform internals: a large picture's work shared out in horizontal bands
// among a few threads (the PNG encoder, the vector module, the day weights).
#pragma once
#include <algorithm>
#include <cstdint>
#include <thread>
#include <type_traits>

// At most this many threads work on one picture: past it the memory
// bandwidth, not the processors, sets the pace.
constexpr int kMaxBandThreads = 16;
// Bands a thread takes on average: parts of the map hold far more coast
// than others, and smaller bands even the threads' work out.
constexpr int kBandsPerThread = 4;
// Rows of the smallest band worth a thread of its own.
constexpr int kMinBandRows = 32;

// Processors from which one is left for the work beside the bands (the
// texts' masks, the program's own thread); with fewer, the bands take all.
constexpr int kSpareProcessorFrom = 5;

// Threads that work on a picture at once.
inline int BandThreads() {
  const int processors = int(std::thread::hardware_concurrency());
  return std::clamp(processors >= kSpareProcessorFrom ? processors - 1 : processors, 1, kMaxBandThreads);
}

// How many bands a picture of height rows is cut into.
inline int BandCount(int height) { return std::clamp(height / kMinBandRows, 1, kBandsPerThread * BandThreads()); }

// Band b's rows [first, end) of a picture of height rows cut into count bands.
inline int BandFirstRow(int b, int count, int height) { return int(int64_t(height) * b / count); }

// Runs work(context, b) once for every b in [0, count) on up to
// BandThreads() threads, the caller's one of them; returns when all are
// done. The helper threads are started once and kept for the next call. A
// call made while another runs (from a band, or another thread) does its
// bands itself, one after another.
void RunBandsWith(int count, void (*work)(void* context, int band), void* context);

// The same for a callable: work(b).
template <class Work>
void RunBands(int count, Work&& work) {
  using Callable = std::remove_reference_t<Work>;
  RunBandsWith(count, [](void* context, int b) { (*static_cast<Callable*>(context))(b); },
               const_cast<void*>(static_cast<const void*>(&work)));
}
