// Byte-wise drawing against a pixel-by-pixel model of the combine rule: random
// spans, text cells, lines, ellipses and page operations under every mode,
// plane mask, colour and background, on either page, at and beyond the edges.
#include <gtest/gtest.h>

#include <random>

#include "graphics_testing.h"
#include "platform/platform.h"

namespace {

// Both pages, every plane byte, as the pixel rule changes them.
uint8_t model[2][4][kPlaneBytes];

void ModelFromDevice() { std::memcpy(model, gd.planes, sizeof model); }

int ModelColour(int page, int x, int y) {
  int c = 0;
  for (int k = 0; k < 4; ++k) c |= ((model[page][k][y * 80 + x / 8] >> (7 - x % 8)) & 1) << k;
  return c;
}

// The combine rule, one pixel: each plane of mask takes f(colour bit, old bit).
void Combine(int page, int x, int y, int colour, int mode, int mask) {
  if (x < 0 || x > 639 || y < 0 || y > 349) return;
  for (int k = 0; k < 4; ++k) {
    if (!(mask & (1 << k))) continue;
    uint8_t& byte = model[page][k][y * 80 + x / 8];
    const int shift = 7 - x % 8;
    const int c = (colour >> k) & 1, old = (byte >> shift) & 1;
    const int bit = mode == 8 ? (c & old) : mode == 16 ? (c | old) : mode == 24 ? (c ^ old) : c;
    byte = static_cast<uint8_t>((byte & ~(1 << shift)) | (bit << shift));
  }
}

// First difference between the device and the model, or "" when they agree.
std::string Difference() {
  if (std::memcmp(model, gd.planes, sizeof model) == 0) return "";
  for (int page = 0; page < 2; ++page) {
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (PixelColour(page, x, y) != ModelColour(page, x, y))
          return "page " + std::to_string(page) + " pixel " + std::to_string(x) + "," + std::to_string(y) +
                 " is " + std::to_string(PixelColour(page, x, y)) + ", model " +
                 std::to_string(ModelColour(page, x, y));
  }
  return "a plane byte beyond the picture changed";
}

}  // namespace

class GraphicsReference : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpGraphicsTest();
    gd.romFontsPending = true;
    platformOptions.dataDir = DG_SOURCE_DATA_DIR;
    SetFreeMemory(400000);
    FillPattern(0, 1);
    FillPattern(1, 2);
    ModelFromDevice();
  }
  void TearDown() override { platformOptions.dataDir.clear(); }

  // A random drawing state: page, mode, colour, mask (high bits included).
  void RandomState() {
    static const uint8_t kModes[] = {0, 8, 16, 24};
    gd.drawPage = static_cast<uint8_t>(rng() & 1);
    gd.planeMask = static_cast<uint8_t>(rng() & 0xFF);
    SetDrawMode(kModes[rng() & 3], static_cast<int>(rng() & 15));
    mode = gd.combineMode;
    colour = gd.drawColour;
    mask = gd.planeMask & 15;
    page = gd.drawPage;
  }
  int Coordinate(int low, int high) { return low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1)); }

  std::mt19937 rng{20240601};
  int mode = 0, colour = 0, mask = 0, page = 0;
};

TEST_F(GraphicsReference, SpansMatchThePixelRule) {
  for (int n = 0; n < 3000; ++n) {
    RandomState();
    // Mostly on the screen, some beyond each edge, short and long.
    const int16_t x1 = static_cast<int16_t>(Coordinate(-40, 680)), x2 = static_cast<int16_t>(Coordinate(-40, 680));
    const int16_t y = static_cast<int16_t>(Coordinate(-3, 352));
    DrawSpan(x1, y, x2);
    if (y >= 0 && y <= 349) {
      const int a = std::clamp<int>(std::min(x1, x2), 0, 639), b = std::clamp<int>(std::max(x1, x2), 0, 639);
      for (int x = a; x <= b; ++x) Combine(page, x, y, colour, mode, mask);
    }
    const std::string d = Difference();
    ASSERT_EQ(d, "") << "span " << x1 << " " << y << " " << x2 << " mode " << mode << " colour " << colour
                     << " mask " << mask;
  }
}

TEST_F(GraphicsReference, TextCellsMatchThePixelRule) {
  for (int n = 0; n < 1500; ++n) {
    RandomState();
    gd.fontIndex = static_cast<uint8_t>(rng() & 3);
    const uint32_t pick = rng() % 3;
    gd.textBackground = static_cast<uint8_t>(pick == 0 ? 255 : pick == 1 ? (rng() & 15) : 16 + rng() % 240);
    const int rows = FontHeight(gd.fontIndex);
    const int16_t x = static_cast<int16_t>(Coordinate(-20, 650)), y = static_cast<int16_t>(Coordinate(-16, 355));
    char text[3];
    const int length = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < length; ++i) text[i] = static_cast<char>(rng() & 0xFF);
    DrawText(x, y, text, length);
    for (int i = 0; i < length; ++i) {
      const uint8_t* glyph = FontGlyph(gd.fontIndex, static_cast<uint8_t>(text[i]));
      for (int r = 0; r < rows; ++r)
        for (int j = 0; j < 8; ++j) {
          const bool ink = (glyph[r] >> (7 - j)) & 1;
          if (ink)
            Combine(page, x + 8 * i + j, y + r, colour, mode, mask);
          else if (gd.textBackground <= 15)
            Combine(page, x + 8 * i + j, y + r, gd.textBackground, mode, mask);
        }
    }
    const std::string d = Difference();
    ASSERT_EQ(d, "") << "text at " << x << "," << y << " font " << int(gd.fontIndex) << " background "
                     << int(gd.textBackground) << " mode " << mode << " colour " << colour << " mask " << mask;
  }
}

TEST_F(GraphicsReference, LinesEllipsesAndPixelsMatchThePixelRule) {
  for (int n = 0; n < 600; ++n) {
    RandomState();
    // Collect the pixels the primitive writes from a clear scratch page under
    // XOR on all planes, then replay them through the model.
    const int kind = static_cast<int>(rng() % 3);
    const int16_t a = static_cast<int16_t>(Coordinate(-30, 670)), b = static_cast<int16_t>(Coordinate(-30, 380));
    const int16_t c = static_cast<int16_t>(Coordinate(-30, 670)), d = static_cast<int16_t>(Coordinate(-30, 380));
    const int16_t rx = static_cast<int16_t>(Coordinate(0, 60)), ry = static_cast<int16_t>(Coordinate(0, 60));
    uint8_t saved[2][4][kPlaneBytes];
    std::memcpy(saved, gd.planes, sizeof saved);
    const uint8_t state[3] = {gd.combineMode, gd.drawColour, gd.planeMask};
    std::memset(gd.planes, 0, sizeof gd.planes);
    gd.planeMask = 1;
    SetDrawMode(24, 1);
    auto draw = [&] {
      if (kind == 0) DrawLine(a, b, c, d);
      if (kind == 1) DrawEllipse(a, b, rx, ry);
      if (kind == 2) PlotPixelDirect(a, b);
    };
    draw();
    const PixelList written = SetPixels(page);
    std::memcpy(gd.planes, saved, sizeof saved);
    gd.planeMask = state[2];
    SetDrawMode(state[0], state[1]);
    draw();
    for (auto [x, y] : written) Combine(page, x, y, colour, mode, mask);
    const std::string diff = Difference();
    ASSERT_EQ(diff, "") << "kind " << kind << " " << a << "," << b << " " << c << "," << d << " r " << rx << ","
                        << ry << " mode " << mode << " colour " << colour << " mask " << mask;
  }
}

TEST_F(GraphicsReference, MatchingPlotsMatchThePixelRule) {
  // Spans and column sets over every count of compared and written planes:
  // a pixel takes the colour when it matches either colour in the compared
  // planes.
  for (int n = 0; n < 60; ++n) {
    RandomState();
    gd.comparePlanes = static_cast<uint8_t>(rng() & 15);
    const int a = static_cast<int>(rng() & 15), b = static_cast<int>(rng() & 15), to = static_cast<int>(rng() & 15);
    bool inMask[640] = {};
    int y1, y2;
    if (n % 2 == 0) {
      const int16_t x1 = static_cast<int16_t>(Coordinate(-20, 660)), x2 = static_cast<int16_t>(Coordinate(-20, 660));
      y1 = y2 = Coordinate(0, 349);
      PlotMatchingSpan(x1, static_cast<int16_t>(y1), x2, a, b, to);
      for (int x = std::max<int>(x1, 0); x <= std::min<int>(x2, 639); ++x) inMask[x] = true;
    } else {
      int16_t xs[30];
      const int count = Coordinate(0, 30);
      for (int k = 0; k < count; ++k) xs[k] = static_cast<int16_t>(Coordinate(-5, 645));
      y1 = Coordinate(-5, 200), y2 = Coordinate(150, 360);
      PlotMatchingColumns(xs, count, static_cast<int16_t>(y1), static_cast<int16_t>(y2), a, b, to);
      for (int k = 0; k < count; ++k)
        if (xs[k] >= 0 && xs[k] <= 639) inMask[xs[k]] = true;
    }
    const int compared = gd.comparePlanes;
    for (int y = std::max(y1, 0); y <= std::min(y2, 349); ++y)
      for (int x = 0; x < 640; ++x) {
        const int c = ModelColour(page, x, y);
        if (inMask[x] && (((c ^ a) & compared) == 0 || ((c ^ b) & compared) == 0)) Combine(page, x, y, to, mode, mask);
      }
    const std::string d = Difference();
    ASSERT_EQ(d, "") << "round " << n << " compared " << compared << " mask " << mask;
  }
  gd.comparePlanes = kAllPlanes;
}

TEST_F(GraphicsReference, PageOperationsMatchThePixelRule) {
  for (int n = 0; n < 40; ++n) {
    RandomState();
    const int op = static_cast<int>(rng() % 3);
    if (op == 0) {
      static const int kModes[] = {0, 8, 16, 24, 5};
      const int fillColour = static_cast<int>(rng() % 18), planes = static_cast<int>(rng() & 0xFF);
      const int fillMode = kModes[rng() % 5];
      FillPage(fillColour, planes, fillMode);
      const int c = fillColour <= 15 ? fillColour : colour, m = fillMode == 5 ? mode : fillMode;
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) Combine(page, x, y, c, m, planes & 15);
      ASSERT_EQ(gd.planeMask & 15, mask);
    } else if (op == 1) {
      const int from = static_cast<int>(rng() & 15), to = static_cast<int>(rng() & 15);
      ReplaceColour(from, to);
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
          if (ModelColour(page, x, y) == from) Combine(page, x, y, to, mode, 15);
    } else {
      // Several changes in one walk act as that many passes, in order: a
      // pixel the first change wrote can match the next (chained through
      // the colours of a small set, or any colours in odd rounds), up to
      // five at once.
      ColourChange changes[5];
      const int count = 1 + static_cast<int>(rng() % 5);
      const unsigned colours = n % 2 ? 15 : 3;
      for (int k = 0; k < count; ++k)
        changes[k] = {static_cast<int>(rng() & colours), static_cast<int>(rng() & colours)};
      ReplaceColours(changes, count);
      for (int k = 0; k < count; ++k)
        for (int y = 0; y < 350; ++y)
          for (int x = 0; x < 640; ++x)
            if (ModelColour(page, x, y) == changes[k].from) Combine(page, x, y, changes[k].to, mode, 15);
    }
    const std::string d = Difference();
    ASSERT_EQ(d, "") << "operation " << op << " round " << n;
  }
}
