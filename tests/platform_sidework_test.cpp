// Work beside the program's thread: it runs while the caller goes on, what
// it throws reaches the caller that waits for it, a number waited for once
// names nothing after, and with every thread busy the work is done at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

TEST(SideWork, RunsBesideTheCallerAndPassesOnWhatItThrew) {
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  const int id = StartSideWork([&] {
    while (!release) std::this_thread::yield();
    ++done;
  });
  ASSERT_GE(id, 0);
  EXPECT_EQ(done, 0);  // the caller goes on while it waits
  release = true;
  WaitSideWork(id);
  EXPECT_EQ(done, 1);

  const int failing = StartSideWork([] { throw std::runtime_error("no"); });
  EXPECT_THROW(WaitSideWork(failing), std::runtime_error);
  WaitSideWork(failing);  // waited for: nothing more to pass on
  WaitSideWork(-1);
}

TEST(SideWork, ANumberWaitedForNamesNoLaterWorkAndBusyThreadsMeanAtOnce) {
  const int first = StartSideWork([] {});
  WaitSideWork(first);
  // Every thread held until released (a work run here does not wait); the
  // work past them runs here and now.
  std::atomic<bool> release{false};
  const std::thread::id caller = std::this_thread::get_id();
  auto hold = [&] {
    while (!release && std::this_thread::get_id() != caller) std::this_thread::yield();
  };
  std::vector<int> held;
  for (int id = StartSideWork(hold); id >= 0; id = StartSideWork(hold)) held.push_back(id);
  ASSERT_FALSE(held.empty());
  bool ranHere = false;
  EXPECT_EQ(StartSideWork([&] { ranHere = true; }), -1);
  EXPECT_TRUE(ranHere);
  // Its thread now runs a held work: waiting for the first again returns
  // at once (the guard ends a wait that would never end).
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    WaitSideWork(first);
    returned = true;
  });
  for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(returned);
  release = true;
  waiter.join();
  for (int id : held) WaitSideWork(id);
  WaitAllSideWork();
}

}  // namespace
