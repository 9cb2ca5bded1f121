// Legend lines and place times as texts, for the screen and for pictures at a size.
#include "driver/legend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "config/settings.h"
#include "config/zones.h"
#include "driver/state.h"
#include "places/places.h"
#include "platform/platform.h"
#include "time/calendar.h"

// Formats the pass's sun position, clock and home place, and each place's local time, as text.
// Callers loop up to LegendLineCount and call BuildLegendText for each line; every call overwrites
// g.legendText, so a line must be used before the next is built. PlaceTimeText instead fills the
// caller's buffer.
std::string LegendNumber(double value) { return FormatReal(value, 7, 2); }

int LegendLineCount() {
  switch (settings.legendMode) {
    case kLegendFull: return 2;
    case kLegendTime:
    case kLegendSun: return 1;
    default: return 0;
  }
}

void BuildLegendText(int line) {
  switch (settings.legendMode) {
    case kLegendFull:
      // The sign becomes a letter: sunLat -12.5 gives "  12.50S".
      if (line == 0)
        g.legendText.assign(" Sun Lat/Long=")
            .append(LegendNumber(std::fabs(g.sunLat))).append(g.sunLat < 0 ? "S" : "N")
            .append(LegendNumber(std::fabs(g.sunLon))).append(g.sunLon < 0 ? "W" : "E")
            .append("   ").append(g.timeText).append(" ");
      else
        g.legendText.assign(" ").append(places.homeName).append(" ").append(g.sunriseText)
            .append("  Sun Az/El=").append(LegendNumber(g.sunAzimuth))
            .append(LegendNumber(g.sunElevation)).append(" ");
      break;
    case kLegendSun:
      g.legendText.assign(" ").append(places.homeName).append(" ").append(g.sunriseText)
          .append("  ").append(g.timeText).append(" ");
      break;
    default:
      g.legendText.assign(g.timeText);
      break;
  }
}

size_t PlaceTimeText(const PlaceRecord& place, char* text, size_t capacity) {
  ZoneRecord& zone = zones.zoneTable[place.zoneIndex];
  // Codes above -96 are quarter hours added to the legend time, so 4 means one hour ahead; the
  // rest take the zone's offset at the current universal time.
  const DayNumber t = place.timeCode > -96 ? g.legendTime + place.timeCode / 96.0
                                           : ZoneOffset(zone, g.universalTime) + g.universalTime;
  FormatClockInto(t, text);
  size_t length = kClockLength;
  if (place.timeCode == kZoneTimeNamed) {
    const std::string name = ZoneName(zone, g.universalTime);
    text[length++] = ' ';
    // Cuts a long zone name to the room left; capacity must exceed kClockLength, as the
    // subtraction is unsigned.
    const size_t n = std::min(name.size(), capacity - length);
    std::memcpy(text + length, name.data(), n);
    length += n;
  }
  return length;
}
