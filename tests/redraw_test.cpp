// Full redraw and place markers: label positions, the overlap and map-area
// tests, what DrawPlace draws near the edges, and the redraw's end state.
#include <gtest/gtest.h>

#include <cstring>

#include "places_testing.h"

namespace {

using Redraw = PlacesTest;

// Places a record in slot 1 / entry n as DrawPlaces hands it over.
bool Place(double lat, double lon, const std::string& text, int choice, int n = 1,
           int height = 8, int8_t timeCode = kNoTime) {
  places.placeSlotLat[1] = lat;
  places.placeSlotLon[1] = lon;
  places.placeSlotText[1] = text;
  PlaceRecord& p = places.placeTable[n];
  p = PlaceRecord{};
  p.labelFont = height == 14 ? 0 : 2;
  p.labelColour = 7;
  p.timeCode = timeCode;
  return PlaceLabel(1, choice, height, n);
}

// A map of one pixel per degree, x = lon + 320 and y = 175 - lat, whose
// window takes every longitude as it is.
void OnePixelMap() {
  UseMap(175, -175, -320, 320);
  proj.wrapLow = -320;
  proj.wrapHigh = 320;
}

// Pixels of colour c in a rectangle of page 0.
int CountColour(int x1, int y1, int x2, int y2, int c) {
  int n = 0;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) n += PixelColour(0, x, y) == c;
  return n;
}

TEST_F(Redraw, MapAreaBottomByLegendMode) {
  const int16_t expected[] = {349, 349, 335, 335, 321, 349, 349};
  for (uint8_t mode = 0; mode < 7; mode++) EXPECT_EQ(MapAreaBottom(mode), expected[mode]) << int(mode);
}

TEST_F(Redraw, EachPositionPutsTheLabelCornerWhereTheTableSays) {
  OnePixelMap();
  struct Case {
    int choice, height;
    int lx, ly;
  } cases[] = {
      {1, 8, 327, 171},  {2, 8, 273, 171},  {3, 8, 300, 179}, {4, 8, 300, 163},
      {1, 14, 327, 168}, {2, 14, 273, 168}, {3, 14, 300, 179}, {4, 14, 300, 163},
      {0, 8, 327, 171},  // automatic: right first
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Place(0, 0, "ABCDE", c.choice, 1, c.height)) << c.choice;
    EXPECT_EQ(places.placeTable[1].nameX, c.lx) << c.choice << " " << c.height;
    EXPECT_EQ(places.placeTable[1].labelY, c.ly) << c.choice << " " << c.height;
    EXPECT_EQ(places.placeTable[1].nameLength, 5);
  }
}

TEST_F(Redraw, AutomaticLabelsAvoidEarlierLabelsAndFailWhenBlockedEverywhere) {
  OnePixelMap();
  ASSERT_TRUE(Place(0, 0, "FIRST", 0, 1));  // label 327..367 x 171..179
  // Its right-hand label would overlap the first one, so it goes left.
  ASSERT_TRUE(Place(0, 8, "ABCDE", 0, 2));
  EXPECT_EQ(places.placeTable[2].nameX, 281);  // 281..321
  // Touching counts as overlapping: a label ending at x 281 is rejected, one at 280 is not.
  EXPECT_FALSE(Place(0, -86, "ABCDE", 1, 3));
  ASSERT_TRUE(Place(0, -87, "ABCDE", 1, 3));
  // A fixed position that is blocked is not drawn, though left would be free.
  EXPECT_FALSE(Place(0, 8, "ABCDE", 1, 4));

  // Labels on every side of the point (320, 200).
  ASSERT_TRUE(Place(-27, 3, "AAAAA", 1, 4));   // 330..370 x 198..206: blocks right and below
  ASSERT_TRUE(Place(-25, -3, "BBBBB", 2, 5));  // 270..310 x 196..204: blocks left
  ASSERT_TRUE(Place(-23, 0, "CCCCC", 4, 6));   // 300..340 x 186..194: blocks above
  EXPECT_FALSE(Place(-25, 0, "EEEEE", 0, 7));
  EXPECT_FALSE(Place(-25, 0, "EEEEE", 3, 7));
}

TEST_F(Redraw, LabelsStayAboveTheLegendAndInsideTheScreen) {
  OnePixelMap();
  struct Case {
    int x, y, choice;
    int labelY;  // -1: not drawn
  } cases[] = {
      {320, 321, 0, -1},   // on the legend's top row: no marker, no label
      {320, 320, 0, 308},  // right, left and below reach the legend; above fits
      {320, 312, 1, 308},
      {320, 317, 1, -1},   // 313 + 8 reaches 321
      {320, 0, 0, -1},     // top edge
      {320, 8, 4, -1},     // above at y -4
      {634, 100, 0, 96},   // right leaves the screen; left fits
      {635, 100, 0, -1},   // the marker would touch the screen's edge
      {0, 100, 0, -1},
  };
  for (const Case& c : cases) {
    bool drawn = Place(175 - c.y, c.x - 320, "ABCDE", c.choice);
    EXPECT_EQ(drawn, c.labelY >= 0) << c.x << " " << c.y;
    if (drawn) {
      EXPECT_EQ(places.placeTable[1].labelY, c.labelY) << c.x << " " << c.y;
    }
    if (c.x == 634) {
      EXPECT_EQ(places.placeTable[1].nameX, 587);  // left of the marker
    }
  }
  redraw.mapAreaBottom = MapAreaBottom(0);     // legend NONE
  EXPECT_TRUE(Place(175 - 330, 0, "ABCDE", 1));
}

TEST_F(Redraw, EmptyLabelsAreNeverDrawnUnlessTheyShowATime) {
  OnePixelMap();
  EXPECT_FALSE(Place(0, 0, "", 0));
  EXPECT_EQ(CountColour(310, 165, 330, 185, 7), 0);
  ASSERT_TRUE(Place(0, 0, "", 1, 1, 8, 4));
  EXPECT_EQ(places.placeTable[1].nameLength, 6);
  EXPECT_EQ(places.placeTable[1].labelX, 327 + 48 - 40);
  EXPECT_EQ(places.placeTimesOn, 1);
}

TEST_F(Redraw, WithoutNamesMarkersShowWhereALabelWouldFitAndOverlapsAreNotTested) {
  OnePixelMap();
  settings.placesOn = 0;
  ASSERT_TRUE(Place(0, 0, "ABCDE", 1, 1));
  ASSERT_TRUE(Place(0, 0, "ABCDE", 1, 2));     // same spot, no overlap test
  EXPECT_FALSE(Place(0, 300, "ABCDE", 1, 3));  // its label would leave the screen
  EXPECT_EQ(CountColour(316, 175, 324, 175, 7), 9);  // the plus sign's arms
  EXPECT_EQ(CountColour(320, 172, 320, 178, 7), 7);
  EXPECT_EQ(CountColour(300, 160, 400, 170, 7), 0);  // no label text
  EXPECT_EQ(CountColour(327, 176, 400, 190, 7), 0);
  EXPECT_EQ(CountColour(610, 165, 630, 185, 7), 0);  // the rejected place got no marker
}

TEST_F(Redraw, DrawPlaceDrawsNothingCloseToTheEdges) {
  OnePixelMap();
  struct Case {
    int x, y;
    bool drawn;
  } cases[] = {{320, 3, false}, {320, 4, true}, {320, 346, false}, {320, 345, true},
               {4, 100, false}, {5, 100, true}, {635, 100, false}, {634, 100, true}};
  for (const Case& c : cases) {
    std::memset(gd.planes, 0, sizeof gd.planes);
    DrawPlace(true, true, 175 - c.y, c.x - 320, "X", 10, 300, 2, 7);
    EXPECT_EQ(PixelColour(0, c.x, c.y) == 7, c.drawn) << c.x << " " << c.y;
    EXPECT_EQ(CountColour(10, 300, 17, 307, 7) > 0, c.drawn) << c.x << " " << c.y;
  }
  // A label at x 0 is not written; the marker still is.
  std::memset(gd.planes, 0, sizeof gd.planes);
  DrawPlace(true, true, 0, 0, "X", 0, 300, 2, 7);
  EXPECT_EQ(CountColour(0, 300, 7, 307, 7), 0);
  EXPECT_EQ(PixelColour(0, 320, 175), 7);
  EXPECT_EQ(gd.textBackground, 255);
}

TEST_F(Redraw, APlaceIsTakenExactlyWhereItsMarkerIsDrawn) {
  // A taken place shows its time, so it must also show its marker and name.
  OnePixelMap();
  redraw.mapAreaBottom = MapAreaBottom(0);
  settings.markersOn = 1;
  struct Case {
    int x, y;
    bool taken;
  } cases[] = {{320, 3, false}, {320, 4, true}, {320, 346, false}, {320, 345, true},
               {4, 100, false}, {5, 100, true}, {635, 100, false}, {634, 100, true}};
  for (const Case& c : cases) {
    std::memset(gd.planes, 0, sizeof gd.planes);
    places.placeTimesOn = 0;
    EXPECT_EQ(Place(175 - c.y, c.x - 320, "X", 0, 1, 8, 4), c.taken) << c.x << " " << c.y;
    EXPECT_EQ(places.placeTimesOn, c.taken) << c.x << " " << c.y;
    EXPECT_EQ(PixelColour(0, c.x, c.y) == 7, c.taken) << c.x << " " << c.y;
  }
}

TEST_F(Redraw, FinishedRedrawShowsPageZeroWithTheLegendFont) {
  settings.mapNumber = 0;
  WriteFile("dayglobe.dat", "GMT\n10 10 Home\n");
  EXPECT_TRUE(RedrawAll());
  EXPECT_EQ(redraw.pageCopyPending, 0);
  EXPECT_EQ(redraw.mapAreaBottom, 321);
  EXPECT_EQ(places.placeCount, 1);
  EXPECT_EQ(gd.fontIndex, 0);
  EXPECT_EQ(gd.planeMask, 8);
  EXPECT_EQ(std::memcmp(gd.planes[0][0], gd.planes[1][0], 28000), 0);
  EXPECT_EQ(places.homeName, "Home");
}

TEST_F(Redraw, HiddenChangesLeaveThePageCopyToTheDisplayUpdate) {
  settings.mapNumber = 0;
  settings.hideChanges = 1;
  WriteFile("dayglobe.dat", "GMT\n10 10 Home\n");
  EXPECT_TRUE(RedrawAll());
  EXPECT_EQ(redraw.pageCopyPending, 1);
  EXPECT_EQ(gd.planeMask, 8);
}

TEST_F(Redraw, KeyDuringTheMapLoadStopsAfterTheMapImage) {
  settings.mapNumber = 0;
  WriteFile("dayglobe.dat", "GMT\n10 10 Home\n");
  places.homeName = "before";
  keyTailMark = static_cast<uint16_t>(KeyTail() + 1);  // the tail has moved since the mark
  EXPECT_FALSE(RedrawAll());
  EXPECT_EQ(places.homeName, "before");
  EXPECT_EQ(places.placeCount, 0);
}

}  // namespace
