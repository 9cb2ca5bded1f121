// A large picture's rows shared out among a few threads kept for the run.
#include "platform/bands.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/platform.h"

namespace {

// The helper threads and the job they share. Never destroyed: the threads
// wait for work until the process ends (a forked child starts its own).
struct BandPool {
  pid_t owner = 0;                 // the process that started the threads
  std::mutex job;                  // held by the call whose job it is
  std::mutex lock;                 // guards what follows
  std::condition_variable wake;    // a job is there for helpers
  std::condition_variable done;    // the last helper of a job has finished
  int threads = 0;                 // helpers started
  uint64_t generation = 0;         // counts the jobs, so a helper takes each once
  int wanted = 0;                  // helpers still to join the job
  int active = 0;                  // helpers working on the job
  void (*work)(void*, int) = nullptr;  // the job: work(context, band) for every band
  void* context = nullptr;
  int count = 0;                   // its bands
  std::atomic<int> next{0};        // the next band to take
};

BandPool* pool = nullptr;

// Threads of work beside the program's own, each with what it threw.
constexpr int kSideWorkSlots = 4;
struct SideWork {
  std::thread thread;            // joinable while its work may run
  std::exception_ptr thrown;     // what the work threw, passed on by WaitSideWork
};
SideWork* sideWork = new SideWork[kSideWorkSlots];  // never destroyed: a run may end with one running

void Drain(BandPool& p) {
  for (int b = p.next++; b < p.count; b = p.next++) p.work(p.context, b);
}

void Helper(BandPool* p) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> guard(p->lock);
  for (;;) {
    p->wake.wait(guard, [&] { return p->generation != seen && p->wanted > 0; });
    seen = p->generation;
    p->wanted--;
    guard.unlock();
    Drain(*p);
    guard.lock();
    if (--p->active == 0) p->done.notify_all();
  }
}

BandPool& Pool() {
  if (!pool || pool->owner != getpid()) {
    pool = new BandPool;
    pool->owner = getpid();
  }
  return *pool;
}

}  // namespace

void RunBandsWith(int count, void (*work)(void* context, int band), void* context) {
  const int helpers = std::min(BandThreads(), count) - 1;
  BandPool& p = Pool();
  std::unique_lock<std::mutex> job(p.job, std::try_to_lock);
  if (helpers <= 0 || !job.owns_lock()) {
    for (int b = 0; b < count; ++b) work(context, b);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(p.lock);
    for (; p.threads < helpers; ++p.threads) std::thread(Helper, &p).detach();
    p.work = work;
    p.context = context;
    p.count = count;
    p.next = 0;
    p.wanted = helpers;
    p.active = helpers;
    ++p.generation;
  }
  p.wake.notify_all();
  Drain(p);
  std::unique_lock<std::mutex> guard(p.lock);
  p.done.wait(guard, [&] { return p.active == 0; });
}

void RunRowBands(int rows, const std::function<void(int first, int end)>& work) {
  const int count = BandCount(rows);
  RunBands(count, [&](int b) { work(BandFirstRow(b, count, rows), BandFirstRow(b + 1, count, rows)); });
}

void RunTasks(int count, const std::function<void(int task)>& work) { RunBands(count, work); }

int StartSideWork(std::function<void()> work) {
  for (int id = 0; id < kSideWorkSlots; ++id) {
    SideWork& side = sideWork[id];
    if (side.thread.joinable()) continue;
    side.thrown = nullptr;
    side.thread = std::thread([&side, work = std::move(work)] {
      try {
        work();
      } catch (...) {
        side.thrown = std::current_exception();
      }
    });
    return id;
  }
  work();
  return -1;
}

void WaitSideWork(int id) {
  if (id < 0 || id >= kSideWorkSlots || !sideWork[id].thread.joinable()) return;
  SideWork& side = sideWork[id];
  side.thread.join();
  if (side.thrown) std::rethrow_exception(std::exchange(side.thrown, nullptr));
}
