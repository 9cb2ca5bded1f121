// Place file: header kinds, records and their label text, option letters and
// zone fields, the home place and slots, the 300-place limit, missing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "config/settings.h"
#include "places_testing.h"

namespace {


using PlaceFile = PlacesTest;

TEST_F(PlaceFile, EmptyFileIsAZoneNameHeaderWithAnEmptyHomeAtTheOrigin) {
  zones.displayZone.standardName = "XYZ";
  places.homeLat = 1.0;
  Read("");
  EXPECT_EQ(zones.displayZone.zoneKey, "GMT");
  EXPECT_EQ(places.homeName, "");
  EXPECT_EQ(places.homeLat, 0.0);
  EXPECT_EQ(places.homeLon, 0.0);
  EXPECT_EQ(places.placeCount, 0);
  EXPECT_EQ(places.placeTimesOn, 0);
}

TEST_F(PlaceFile, FirstLineThatIsAPlaceIsTheHomePlaceAndKeepsThePcZone) {
  Zone("ZONE EST EST -5");
  zones.pcZone = zones.zoneTable[FindZone("EST")];
  Read("40.7 -74.0 New York");
  EXPECT_EQ(zones.displayZone.zoneKey, "EST");
  EXPECT_EQ(places.homeName, "New York");
  EXPECT_EQ(places.homeLat, 40.7 * kDegToRad);
  EXPECT_EQ(places.homeLon, -74.0 * kDegToRad);
  ASSERT_EQ(places.placeCount, 1);
  EXPECT_EQ(places.placeSlotText[1], "New York");
  EXPECT_EQ(places.placeTable[1].nameX, LonToX(-74.0) + 7);  // right of the marker
}

TEST_F(PlaceFile, FixedOffsetHeaderSetsThePcZoneAndShiftsTheLegend) {
  zones.displayZone.daylightStart = 100;
  zones.displayZone.daylightEnd = 200;
  zones.displayZone.tzLocation = "Europe/Paris";
  Read("5 EST 1\n0 0 Origin");
  EXPECT_EQ(zones.pcZone.standardName, "EST");
  EXPECT_EQ(zones.pcZone.standardOffset, -5.0);
  EXPECT_EQ(zones.pcZone.daylightEnd, -1000.0);
  EXPECT_EQ(zones.displayZone.standardName, "EST");
  EXPECT_EQ(zones.displayZone.standardOffset, -4.0);
  // No daylight time and no tz rules on any date.
  EXPECT_EQ(ZoneOffset(zones.displayZone, 150.0), -4.0 / 24);
  EXPECT_EQ(ZoneOffset(zones.pcZone, 150.0), -5.0 / 24);
  EXPECT_EQ(ZoneName(zones.displayZone, 150.0), "EST");
  EXPECT_EQ(places.homeName, "Origin");
}

TEST_F(PlaceFile, NumbersTooLargeForADoubleAreNoNumbers) {
  // The header's clock offset, a place's position and its time offset all
  // go through the one reader: a huge number is invalid, never infinite.
  Read("0 XYZ 1e999\n1e999 -1e999 Far !+1e999");
  EXPECT_EQ(zones.displayZone.standardName, "XYZ");
  EXPECT_EQ(zones.displayZone.standardOffset, 0.0);
  EXPECT_EQ(places.placeSlotLat[1], 0.0);
  EXPECT_EQ(places.placeSlotLon[1], 0.0);
  ASSERT_EQ(places.placeCount, 1);
  EXPECT_LE(places.placeTable[1].timeCode, -100);
}

TEST_F(PlaceFile, ZoneNameHeaderFindsDefinedZonesCaseSensitively) {
  Zone("ZONE EST EST -5 EDT -4 89/4/2/7 89/10/29/6");
  struct Case {
    const char* header;
    const char* key;
  } cases[] = {{"EST", "EST"}, {"est", "GMT"}, {"PCZONEEST", "EST"}, {"XYZ", "GMT"}};
  for (const Case& c : cases) {
    zones.displayZone = zones.zoneTable[0];
    Read(std::string(c.header) + "\n10 10 Home");
    EXPECT_EQ(zones.displayZone.zoneKey, c.key) << c.header;
    EXPECT_EQ(places.homeName, "Home") << c.header;
  }
}

TEST_F(PlaceFile, LabelTextKeepsItsSeparatorsAndStopsAtOptionsOrField20) {
  struct Case {
    const char* line;
    const char* label;
  } cases[] = {
      {"10 20 Rio/Brazil  de:x", "Rio/Brazil de:x"},
      {"10 20 Cape Town !W", "Cape Town"},
      {"10 20 A B !Y", "A B"},
      // 22 words: fields beyond 20 run together into field 20.
      {"10 20 c d e f g h i j k l m n o p q r s t u v", "c d e f g h i j k l m n o p q r s tuv"},
  };
  for (const Case& c : cases) {
    Read(std::string("GMT\n") + c.line);
    EXPECT_EQ(places.homeName, std::string(c.label).substr(0, 20)) << c.line;
    EXPECT_EQ(places.placeSlotText[1], c.label) << c.line;
  }
}

// The reader on its own: the header and a record land in the zone, the slot
// and the place table, and nothing is drawn or counted as placed.
TEST_F(PlaceFile, ReaderRecordsWithoutDrawing) {
  WriteFile("dayglobe.dat", "5 XST\n51.5 -0.1 Green wich !BE+1\n");
  std::vector<uint8_t> page(gd.planes[gd.drawPage][0], gd.planes[gd.drawPage][0] + kPlaneBytes);
  DataFile file;
  ASSERT_TRUE(OpenPlaceFile(file));
  EXPECT_FALSE(ReadPlaceHeader(file));
  EXPECT_EQ(zones.displayZone.standardName, "XST");
  EXPECT_EQ(zones.displayZone.standardOffset, -5);
  const LabelRequest r = ReadPlaceRecord(file, 1, 1, true, false);
  CloseFile(file);
  EXPECT_EQ(r.choice, 3);
  EXPECT_EQ(r.labelHeight, 14);
  EXPECT_EQ(places.placeSlotLat[1], 51.5);
  EXPECT_EQ(places.placeSlotLon[1], -0.1);
  EXPECT_EQ(places.placeSlotText[1], "Green wich");
  EXPECT_EQ(places.homeName, "Green wich");
  EXPECT_EQ(places.placeTable[1].labelFont, 0);
  EXPECT_EQ(places.placeTable[1].timeCode, 4);
  EXPECT_EQ(places.placeCount, 0);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), gd.planes[gd.drawPage][0]));
}

// The options field and the zone field: timeCode, font, colour and the
// position chosen (observed through the label's corner relative to the marker).
TEST_F(PlaceFile, OptionLettersAndZoneFields) {
  Zone("ZONE JST JST 9");
  const int16_t x = LonToX(20), y = LatToY(10);
  struct Case {
    const char* options;
    int timeCode;
    int font, colour;
    int dx, dy;  // label corner - marker, for a 5-letter name
  } cases[] = {
      {"", -127, 2, 7, 7, -4},
      {"!R+9", 36, 2, 7, 7, -4},
      {"!R *JST", -98, 2, 7, 7, -4},
      {"!R JST", -99, 2, 7, 7, -4},
      {"!+9 XYZ", -99, 2, 7, 7, -4},    // zone field wins over the offset; unknown is GMT
      {"!+5R", -127, 2, 7, 7, -4},      // +5R is not a number, R still applies
      {"!L+5.5", 22, 2, 7, -7 - 8 * 11, -4},
      {"!B-2.125", -8, 2, 7, -44, 4},   // -8.5 quarters round to even
      {"!A", -127, 2, 7, -20, -12},
      {"!ALR", -127, 2, 7, 7, -4},      // the last position letter counts
      {"!Y", -127, 2, 5, 7, -4},
      {"!YW", -127, 2, 7, 7, -4},
      {"!E", -127, 0, 7, 7, -7},        // height 14
      {"!ED", -127, 2, 7, 7, -7},       // D keeps the height
      {"!rqz", -127, 2, 7, 7, -4},      // unknown letters are ignored
      // Offsets of 24 hours or more behind, or above 31 hours ahead, give no time.
      {"!-23.75", -95, 2, 7, 7, -4},
      {"!-24", -127, 2, 7, 7, -4},
      {"!+31", 124, 2, 7, 7, -4},
      {"!+31.25", -127, 2, 7, 7, -4},
      {"!+31.75", -127, 2, 7, 7, -4},
      {"!+32", -127, 2, 7, 7, -4},
      {"!+1e9", -127, 2, 7, 7, -4},
  };
  for (const Case& c : cases) {
    ClearPlaces();
    Read(std::string("GMT\n10 20 Tokyo ") + c.options);
    ASSERT_EQ(places.placeCount, 1) << c.options;
    const PlaceRecord& p = places.placeTable[1];
    EXPECT_EQ(p.timeCode, c.timeCode) << c.options;
    EXPECT_EQ(p.labelFont, c.font) << c.options;
    EXPECT_EQ(p.labelColour, c.colour) << c.options;
    EXPECT_EQ(p.nameX - x, c.dx) << c.options;
    EXPECT_EQ(p.labelY - y, c.dy) << c.options;
    EXPECT_EQ(places.placeTimesOn, c.timeCode > -100 ? 1 : 0) << c.options;
    EXPECT_EQ(p.zoneIndex, std::string(c.options).find("JST") != std::string::npos ? 1 : 0)
        << c.options;
  }
}

// Zone fields find every entry of the table, beyond 255 too.
TEST_F(PlaceFile, ZoneFieldsReachEveryTableEntry) {
  for (int i = 1; i <= kMaxZones; i++) Zone("ZONE Z" + std::to_string(i) + " N 0");
  Read("0 0 Home ! Z1\n10 10 A ! Z256\n-10 -10 B ! Z300\n20 -20 C ! Z" + std::to_string(kMaxZones) + "\n");
  ASSERT_EQ(places.placeCount, 4);
  const int expected[] = {0, 1, 256, 300, kMaxZones};
  for (int i = 1; i <= 4; i++) EXPECT_EQ(places.placeTable[i].zoneIndex, expected[i]) << i;
}

TEST_F(PlaceFile, ZoneTimeLabelsReserveTheTimeAndTheZoneName) {
  Zone("ZONE JST JST 9");
  Read("GMT\n10 20 Tokyo !R *JST");
  const PlaceRecord& p = places.placeTable[1];
  EXPECT_EQ(p.zoneIndex, FindZone("JST"));
  EXPECT_EQ(places.placeSlotText[1], "Tokyo       JST");
  EXPECT_EQ(p.nameLength, 15);
  EXPECT_EQ(p.labelX, p.nameX + 8 * 11 - 40);  // just after the first of the six blanks
  EXPECT_EQ(places.homeName, "Tokyo");               // before the time space
}

TEST_F(PlaceFile, SlotsKeepTheFirstDrawnPlacesAndTheHomeIsTheFirstRecord) {
  // The first record lies on the top edge and is not drawn, yet it is home.
  Read("GMT\n90 0 Pole\n-50 -150 A\n-30 -150 B\n-10 -150 C\n10 -150 D\n30 -150 E\n0 0");
  EXPECT_EQ(places.homeName, "Pole");
  EXPECT_EQ(places.homeLat, 90 * kDegToRad);
  EXPECT_EQ(places.placeCount, 5);
  EXPECT_EQ(places.placeSlotText[1], "A");
  EXPECT_EQ(places.placeSlotLat[1], -50.0);
  EXPECT_EQ(places.placeSlotText[3], "C");
  EXPECT_EQ(places.placeSlotText[4], "");  // the last record, not drawn, reused slot 4
  EXPECT_EQ(places.placeSlotLat[4], 0.0);
}

TEST_F(PlaceFile, ReadingStopsAfterThe300thDrawnPlace) {
  settings.placesOn = 0;  // no overlap test: every record at the same point is drawn
  std::string text = "GMT\n";
  for (int i = 1; i <= 305; i++) {
    text += "10 10 P" + std::to_string(i) + "\n";
    if (i % 50 == 0) text += "10 10\n";  // not drawn, not counted
  }
  Read(text);
  EXPECT_EQ(places.placeCount, 300);
  EXPECT_EQ(places.placeSlotText[4], "P300");
}

TEST_F(PlaceFile, PerMapFileComesFirstThenTheCommonFile) {
  EXPECT_EQ(PlaceFileName(2), "dgl2.dat");
  EXPECT_EQ(PlaceFileName(0), "dgl0.dat");
  EXPECT_EQ(PlaceFileName(-3), "dgl-3.dat");
  WriteFile("dayglobe.dat", "GMT\n10 10 Common");
  WriteFile("dgl1.dat", "GMT\n10 10 Own");
  DrawPlaces();
  EXPECT_EQ(places.homeName, "Own");
  settings.mapNumber = 2;
  DrawPlaces();
  EXPECT_EQ(places.homeName, "Common");
}

TEST_F(PlaceFile, NoPlaceFileDrawsNothingAndLeavesNoStaleTimes) {
  Zone("ZONE JST JST 9");
  Read("GMT\n10 20 Tokyo !R *JST");
  ASSERT_EQ(places.placeTimesOn, 1);
  std::filesystem::remove(root / "cwd" / "dayglobe.dat");
  places.homeLat = 0.5;
  zones.displayZone = zones.zoneTable[1];
  DrawPlaces();
  EXPECT_EQ(places.placeCount, 0);
  EXPECT_EQ(places.placeTimesOn, 0);
  EXPECT_EQ(places.homeName, "nowhere");
  EXPECT_EQ(places.placeSlotLat[1], 0.0);
  EXPECT_EQ(places.placeSlotLon[1], 0.0);
  EXPECT_EQ(places.homeLat, 0.5);
  EXPECT_EQ(zones.displayZone.zoneKey, "JST");
}

TEST_F(PlaceFile, InvalidNumbersReadAsZero) {
  Read("GMT\n1.2.3 east Nowhere");
  EXPECT_EQ(places.placeSlotLat[1], 0.0);
  EXPECT_EQ(places.placeSlotLon[1], 0.0);
  EXPECT_EQ(places.placeTable[1].nameX, LonToX(0) + 7);
}

}  // namespace
