// Grid: lines only over ocean and land, their row and column limits, the
// labels, and the polar circles and meridians.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "map/grid.h"
#include "map_testing.h"

namespace {

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpMapTest();
    PaintPage(1);  // dark ocean everywhere
    settings.gridOn = 1;
    settings.gridSpacing = 30;
    gd.planeMask = 15;
    gd.drawColour = 15;
  }
};

std::vector<int> GridRows() {
  std::vector<int> rows;
  for (int y = 0; y < 350; ++y)
    if (PixelColour(0, 300, y) == 6 && PixelColour(0, 301, y) == 6) rows.push_back(y);
  return rows;
}

std::vector<int> GridColumns() {
  std::vector<int> columns;
  for (int x = 0; x < 640; ++x)
    if (PixelColour(0, x, 20) == 6) columns.push_back(x);
  return columns;
}

TEST_F(Grid, WholeWorldLinesSkipTheEdges) {
  UseMap(90, -90, -180, 180);
  SetPixel(310, LatToY(30), 3);  // coast
  SetPixel(311, LatToY(0), 0);   // boundary
  SetPixel(400, LatToY(0), 2);   // land
  SetPixel(402, LatToY(0), 9);   // lit ocean is not ocean for the test
  DrawGrid();
  EXPECT_EQ(GridRows(), (std::vector<int>{58, 117, 175, 233, 292}));
  std::vector<int> columns;
  for (int lon = -150; lon <= 150; lon += 30) columns.push_back(LonToX(lon));
  EXPECT_EQ(GridColumns(), columns);
  EXPECT_EQ(PixelColour(0, 310, LatToY(30)), 3);
  EXPECT_EQ(PixelColour(0, 311, LatToY(0)), 0);
  EXPECT_EQ(PixelColour(0, 400, LatToY(0)), 6);
  EXPECT_EQ(PixelColour(0, 402, LatToY(0)), 9);
}

TEST_F(Grid, RowAndColumnLimits) {
  struct {
    double top, bottom, west, east, spacing;
    std::vector<int> rows;  // expected rows at column 300
  } cases[] = {
      // 10 N falls on row 3 and 10 S on row 347: neither is drawn.
      {10.2, -10.2, -180, 180, 10, {175}},
      {10.2, -10.2, -180, 180, 5, {89, 175, 261}},
  };
  for (auto& c : cases) {
    SetUp();
    UseMap(c.top, c.bottom, c.west, c.east);
    settings.gridSpacing = c.spacing;
    DrawGrid();
    EXPECT_EQ(GridRows(), c.rows) << c.spacing;
  }
  // A map from 9 W to 351 E: 0 E lands on column 16 and 350 E on 638, both
  // within 16 pixels of an edge; 10 E (x 34) and 340 E (x 620) are drawn.
  SetUp();
  UseMap(60, -60, -9, 351);
  settings.gridSpacing = 10;
  DrawGrid();
  auto columns = GridColumns();
  ASSERT_FALSE(columns.empty());
  EXPECT_EQ(columns.front(), LonToX(10));
  EXPECT_EQ(columns.back(), LonToX(340));
  EXPECT_EQ(LonToX(0), 16);
}

TEST_F(Grid, NothingWhenOff) {
  UseMap(90, -90, -180, 180);
  settings.gridOn = 0;
  DrawGrid();
  EXPECT_TRUE(GridRows().empty());
  EXPECT_TRUE(GridColumns().empty());
}

TEST(GridLabels, RoundedValuesAndLetters) {
  struct { double value; char positive, negative; const char* text; } cases[] = {
      {60, 'N', 'S', "60N"},   {0, 'N', 'S', "0N"},     {-60, 'N', 'S', "60S"},
      {7.5, 'N', 'S', "8N"},   {22.5, 'N', 'S', "22N"}, {-150, 'E', 'W', "150W"},
      {150, 'E', 'W', "150E"}, {-0.4, 'E', 'W', "0W"},
  };
  for (auto& c : cases) EXPECT_EQ(GridLabel(c.value, c.positive, c.negative), c.text) << c.value;
}

TEST_F(Grid, LabelsDrawnOnlyBesideDrawnLines) {
  UseMap(90, -90, -180, 180);
  settings.gridLabelsOn = 1;
  DrawGrid();
  // Label pixels are colour 15: at the left edge beside a latitude line,
  // and at the top over a longitude line.
  auto lit = [](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += PixelColour(0, x, y) == 15;
    return n;
  };
  int y = LatToY(60);
  EXPECT_GT(lit(1, 24, y - 3, y + 4), 0);
  EXPECT_GT(lit(639 - 1 - 24, 638, y - 3, y + 4), 0);
  int x = LonToX(0);  // "0E", two glyphs centred on the line
  EXPECT_GT(lit(x - 6, x + 10, 1, 8), 0);
  EXPECT_EQ(lit(1, 30, 20, 50), 0);  // no line there, no label
}

TEST_F(Grid, PolarCirclesAndMeridians) {
  UseMap(90, 0, -180, 180, true);
  settings.gridSpacing = 20;
  SetPixel(400, 200, 3);  // a coast pixel on a meridian keeps its colour
  DrawGrid();
  // Circles at 90, 70, 50, 30, 10 and -10: horizontal radii 0, 71, 142,
  // 213, 284, 355 (the last off the screen) on the pole's row, which no
  // meridian follows at a spacing of 20.
  for (int rx : {71, 142, 213, 284}) {
    EXPECT_EQ(PixelColour(0, 320 + rx, 175), 6) << rx;
    EXPECT_EQ(PixelColour(0, 320 + rx + 2, 175), 1) << rx;
    EXPECT_EQ(PixelColour(0, 320 - rx, 175), 6) << rx;
  }
  EXPECT_EQ(PixelColour(0, 320, 175), 6);  // the pole's circle of radius 0
  // The vertical radii 52, 104, 155 up from the pole, beside the 0 / 180
  // meridian column.
  for (int ry : {52, 104, 155}) EXPECT_EQ(PixelColour(0, 321, 175 - ry), 6) << ry;
  EXPECT_EQ(PixelColour(0, 321, 175 - 53), 1);
  // The meridian of 0 runs from the pole to the bottom edge.
  for (int y = 176; y < 350; ++y) ASSERT_EQ(PixelColour(0, 320, y), 6) << y;
  int coast = PixelColour(0, 400, 200);
  EXPECT_EQ(coast & 7, 3);
}

}  // namespace
