// Place file: header kinds, place records, option letters, zone fields and the home place.
// It reads and records; the full redraw places and draws what it reads.
#include "places/places.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "config/fields.h"
#include "config/zones.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "time/trig.h"

PlaceState places;

namespace {

constexpr size_t kHomeNameMax = 20;
constexpr uint8_t kDefaultColour = 7;    // feature "frame"
constexpr uint8_t kYellowColour = 5;     // feature "aux text"
constexpr uint8_t kDefaultFont = 2;
constexpr uint8_t kLargeFont = 0;
constexpr int kDefaultLabelHeight = 8;
constexpr int kLargeLabelHeight = 14;

// One place record's options as the reader gathers them.
struct RecordOptions {
  int choice;         // 0 automatic, 1 right, 2 left, 3 below, 4 above
  int labelHeight;    // 8, or 14 with E
  uint8_t colour;     // label and marker colour
  uint8_t font;       // label font
  int8_t timeCode;    // kNoTime, kZoneTime, kZoneTimeNamed or quarter hours
  int16_t zoneIndex;  // zoneTable index of the zone field
};

// Option letters that set the label position, colour or font.
struct OptionLetter {
  char letter;
  int choice;       // position choice, or -1 to keep it
  uint8_t colour;   // colour, or 0 to keep it
  int font;         // font, or -1 to keep it
  int labelHeight;  // label height, or 0 to keep it
};
constexpr OptionLetter kOptionLetters[] = {
    {'R', 1, 0, -1, 0},
    {'L', 2, 0, -1, 0},
    {'B', 3, 0, -1, 0},
    {'A', 4, 0, -1, 0},
    {'W', -1, kDefaultColour, -1, 0},
    {'Y', -1, kYellowColour, -1, 0},
    {'E', -1, 0, kLargeFont, kLargeLabelHeight},
    {'D', -1, 0, kDefaultFont, 0},
};

// A quarter-hour time code for v hours from the legend's time, or kNoTime
// when the offset does not fit the field or collides with the special codes.
int8_t OffsetTimeCode(double hours) {
  double quarters = std::nearbyint(hours * 4);
  if (!(quarters >= kLowestTimeOffset && quarters <= kHighestTimeOffset)) return kNoTime;
  return static_cast<int8_t>(quarters);
}

// Applies the option letters of an options field (its first character "!").
void ApplyOptions(const std::string& field, RecordOptions& r) {
  for (size_t i = 1; i < field.size(); i++) {
    char c = field[i];
    if (c == '+' || c == '-') {
      double v;
      if (ReadReal(field.substr(i), v)) r.timeCode = OffsetTimeCode(v);
      continue;
    }
    for (const OptionLetter& o : kOptionLetters) {
      if (o.letter != c) continue;
      if (o.choice >= 0) r.choice = o.choice;
      if (o.colour != 0) r.colour = o.colour;
      if (o.font >= 0) r.font = static_cast<uint8_t>(o.font);
      if (o.labelHeight != 0) r.labelHeight = o.labelHeight;
    }
  }
}

// Applies a non-empty zone field: the zone's time, with its name after "*".
void ApplyZoneField(std::string field, RecordOptions& r) {
  r.timeCode = kZoneTime;
  if (field[0] == '*') {
    field.erase(0, 1);
    r.timeCode = kZoneTimeNamed;
  }
  r.zoneIndex = FindZone(field);
}

// The header line in fieldSplit: sets the display zone (and for a fixed
// offset the PC zone). Returns true when the line is the first place instead.
bool ApplyHeader() {
  const std::string* f = fieldSplit.fields;
  if (f[2].empty()) {
    zones.displayZone = zones.zoneTable[FindZone(f[1])];
    return false;
  }
  char c = f[2][0];
  if (c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
    zones.displayZone = zones.pcZone;
    return true;
  }
  // Fixed offset: h hours west of universal time, daylight time never applies.
  double h = FieldReal(f[1]);
  ZoneRecord& z = zones.displayZone;
  z.standardName = f[2];
  Cut(z.standardName, 7);
  z.standardOffset = -h;
  z.daylightEnd = -1000.0;
  z.tzLocation.clear();  // a fixed offset, whatever tz rules the zone followed before
  zones.pcZone = z;
  double x;
  if (!f[3].empty() && ReadReal(f[3], x)) z.standardOffset = x - h;
  return false;
}

// Reads the place record in fieldSplit into slot k and entry n; sets the
// home place for the first record. Returns the record's options.
RecordOptions ReadRecord(int k, int n, bool firstRecord) {
  const FieldSplit& fs = fieldSplit;
  places.placeSlotLat[k] = FieldReal(fs.fields[1]);
  places.placeSlotLon[k] = FieldReal(fs.fields[2]);

  // Label text from field 3 on, each field after its own separator.
  std::string text = fs.fields[3];
  int stop = 3;
  if (!text.empty() && text[0] != '!') {
    for (stop = 4; stop <= kMaxFields; stop++) {
      const std::string& field = fs.fields[stop];
      if (field.empty() || field[0] == '!') break;
      text += fs.fieldSeparators[stop];
      text += field;
    }
  } else {
    text.clear();
  }
  Cut(text, kLabelTextMax);

  RecordOptions r{0, kDefaultLabelHeight, kDefaultColour, kDefaultFont, kNoTime, 0};
  if (stop <= kMaxFields && !fs.fields[stop].empty() && fs.fields[stop][0] == '!') {
    ApplyOptions(fs.fields[stop], r);
    if (stop + 1 <= kMaxFields && !fs.fields[stop + 1].empty()) ApplyZoneField(fs.fields[stop + 1], r);
  }

  if (firstRecord) {
    places.homeName = text;
    Cut(places.homeName, kHomeNameMax);
    places.homeLat = places.placeSlotLat[k] * kDegToRad;
    places.homeLon = places.placeSlotLon[k] * kDegToRad;
  }

  places.placeSlotText[k] = text;
  PlaceRecord& p = places.placeTable[n];
  p.labelFont = r.font;
  p.labelColour = r.colour;
  p.timeCode = r.timeCode;
  p.zoneIndex = r.zoneIndex;
  return r;
}

}  // namespace

void ClearPlaces() { places = PlaceState{}; }

std::string PlaceFileName(int16_t mapNumber) { return "dgl" + std::to_string(mapNumber) + ".dat"; }

bool OpenPlaceFile(DataFile& file) {
  if (OpenTextFile(file, PlaceFileName(settings.mapNumber)) || OpenTextFile(file, "dayglobe.dat")) return true;
  // No place file: nothing is drawn, so no place time may be written either.
  places.placeCount = 0;
  places.placeTimesOn = 0;
  places.homeName = "nowhere";
  places.placeSlotLat[1] = 0.0;
  places.placeSlotLon[1] = 0.0;
  return false;
}

bool ReadPlaceHeader(DataFile& file) {
  std::string line;
  ReadTextLine(file, line, kPlaceLineMax);
  SplitFields(line);
  return ApplyHeader();
}

LabelRequest ReadPlaceRecord(DataFile& file, int slot, int n, bool firstRecord, bool lineReady) {
  if (!lineReady) {
    std::string line;
    if (!ReadTextLine(file, line, kPlaceLineMax)) line.clear();
    SplitFields(line);
  }
  const RecordOptions r = ReadRecord(slot, n, firstRecord);
  return {r.choice, r.labelHeight};
}
