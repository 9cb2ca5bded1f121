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

// Threads of work beside the program's own, started together at the first
// side work and kept: a thread started while another loads a library waits
// for the loading to end (both need the loader's lock).
constexpr int kSideWorkSlots = 4;
constexpr int kTicketsPerSlot = 1 << 20;  // a work's number: its ticket (modulo this) and its slot
struct SideWork {
  std::thread thread;                // waits for work, kept for the run
  std::mutex lock;                   // guards what follows
  std::condition_variable changed;   // work was given, or it has ended
  std::function<void()> work;        // the work given, until it has ended
  bool busy = false;                 // work was given and has not been waited for
  int64_t ticket = 0;                // counts the works given, so a number names one of them
  bool ended = false;                // the work given has ended
  std::exception_ptr thrown;         // what it threw, passed on by WaitSideWork
};
struct SideWorkers {
  pid_t owner = 0;                   // the process that started the threads
  SideWork slots[kSideWorkSlots];
};
SideWorkers* sideWorkers = nullptr;  // never destroyed: a run may end with work running

void SideWorker(SideWork* side) {
  std::unique_lock<std::mutex> guard(side->lock);
  for (;;) {
    side->changed.wait(guard, [&] { return side->busy && !side->ended; });
    guard.unlock();
    std::exception_ptr thrown;
    try {
      side->work();
    } catch (...) {
      thrown = std::current_exception();
    }
    guard.lock();
    side->thrown = thrown;
    side->ended = true;
    side->changed.notify_all();
  }
}

SideWorkers& Workers() {
  if (!sideWorkers || sideWorkers->owner != getpid()) {
    sideWorkers = new SideWorkers;
    sideWorkers->owner = getpid();
    for (SideWork& side : sideWorkers->slots) side.thread = std::thread(SideWorker, &side);
  }
  return *sideWorkers;
}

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
  SideWorkers& workers = Workers();
  for (int id = 0; id < kSideWorkSlots; ++id) {
    SideWork& side = workers.slots[id];
    std::lock_guard<std::mutex> guard(side.lock);
    if (side.busy) continue;
    side.work = std::move(work);
    side.busy = true;
    side.ended = false;
    side.thrown = nullptr;
    ++side.ticket;
    side.changed.notify_all();
    return int(side.ticket % kTicketsPerSlot) * kSideWorkSlots + id;
  }
  work();
  return -1;
}

void WaitSideWork(int id) {
  if (id < 0 || !sideWorkers) return;
  SideWork& side = sideWorkers->slots[id % kSideWorkSlots];
  std::unique_lock<std::mutex> guard(side.lock);
  if (!side.busy || side.ticket % kTicketsPerSlot != id / kSideWorkSlots) return;  // waited for already
  side.changed.wait(guard, [&] { return side.ended; });
  side.busy = false;
  side.work = nullptr;
  if (side.thrown) std::rethrow_exception(std::exchange(side.thrown, nullptr));
}

void WaitAllSideWork() {
  if (!sideWorkers) return;
  for (int slot = 0; slot < kSideWorkSlots; ++slot) {
    const SideWork& side = sideWorkers->slots[slot];
    int id = -1;
    {
      std::lock_guard<std::mutex> guard(sideWorkers->slots[slot].lock);
      if (side.busy) id = int(side.ticket % kTicketsPerSlot) * kSideWorkSlots + slot;
    }
    try {
      WaitSideWork(id);
    } catch (...) {
    }
  }
}
