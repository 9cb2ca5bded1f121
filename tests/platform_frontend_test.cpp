// The hand-off to a frontend: a change to the picture reaches it at the next
// look for input, never while the change is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> calls;  // what the frontend below was asked, in order

const FrontendModule kRecordingFrontend = {
    kFrontendModuleVersion,
    sizeof(PlatformState),
    [] { return true; },
    [](std::string&) { return true; },
    [] {},
    [] { calls.push_back("pump"); },
    [] { calls.push_back("present"); },
    [](SteadyTime, WakeOn) { calls.push_back("wait"); },
    [] { calls.push_back("idle"); },
    [](int) {},
    [](int, int) {},
    [] { calls.push_back("hold"); },
};

using Calls = std::vector<std::string>;

TEST(FrontendHandOff, AChangeIsPresentedAtTheNextLookForInputOnly) {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Window;
  UseLinkedFrontend(Frontend::Window, &kRecordingFrontend);
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;
  calls.clear();

  VideoChanged();  // as a draw on the shown page does, twice
  VideoChanged();
  EXPECT_EQ(calls, Calls{});
  KeyTail();
  EXPECT_EQ(calls, (Calls{"present", "pump"}));
  calls.clear();
  KeyTail();  // nothing changed since
  EXPECT_EQ(calls, Calls{"pump"});

  calls.clear();
  VideoChanged();
  Delay(1);  // a wait hands the change over first, too
  EXPECT_EQ(calls, (Calls{"present", "wait"}));
  PlatformStop();
}

}  // namespace
