// Display pass memory: once the program runs, a pass takes nothing from the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "config/settings.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "places/places.h"
#include "places/redraw.h"
#include "platform/platform.h"

namespace {
// Heap requests made while counting is on (this program's global operator new).
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A headless program on mapKeyword with the shipped places and configuration;
// the key script is never read, so no pass ends the run.
void StartHeadless(const char* mapKeyword, const char* sunKeyword) {
  std::string error;
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = 603806400;  // 1989-02-18 12:00:00
  platformOptions.keys = "x";
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  ASSERT_TRUE(PlatformStart(error)) << error;
  StartUp({"NOCOPY", mapKeyword, sunKeyword});
  keyTailMark = KeyTail();
  FullRedraw();
}

// Heap requests of passes run in every legend mode, with an hour between
// passes so that dates, zone names and sunrise texts change.
long PassAllocations() {
  long total = 0;
  for (int mode : {4, 3, 2, 0, 4}) {
    settings.legendMode = static_cast<uint8_t>(mode);
    for (int pass = 0; pass < 6; ++pass) {
      g.displayOffset += 1.0 / 24;
      keyTailMark = KeyTail();
      allocations = 0;
      counting = true;
      UpdateDisplay();
      counting = false;
      total += allocations;
    }
  }
  return total;
}

TEST(DisplayPassMemory, NoPassAllocatesOnTheWorldOrPolarMapWithEitherSun) {
  for (const char* sun : {"PRECISE", "PLAINSUN"}) {
    for (const char* map : {"MAP1", "MAP2"}) {
      for (uint8_t bandsAndMoon : {0, 1}) {
        StartHeadless(map, sun);
        ASSERT_GT(places.placeCount, 0);
        settings.twilightOn = settings.moonOn = bandsAndMoon;
        EXPECT_EQ(PassAllocations(), 0) << map << " " << sun << (bandsAndMoon ? " TWILIGHT MOON" : "");
        PlatformStop();
      }
    }
  }
}

}  // namespace
