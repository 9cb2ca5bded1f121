// Parameter interpreter: the keyword table, the number hidden in a parameter,
// the COL colour code and the SHOWZONE listing.
#include "config/params.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/colours.h"
#include "config/fields.h"
#include "config/help.h"
#include "config/zones.h"
#include "config/settings.h"
#include "graphics/graphics.h"
#include "platform/platform.h"
#include "time/calendar.h"
#include "time/sun.h"
#include "time/trig.h"

namespace {

// Caps what strtod is given in ExtractNumber: 255 digits make a value below 1e255, within the
// range of a double, so the result is finite however long the text. RoundToInt16 relies on that,
// as fmod of an infinity gives no number.
constexpr size_t kNumberTextLength = 255;    // the digits gathered by ExtractNumber

// Always marks a row whose effect runs for every parameter, whatever its text. InterpretParameter
// obeys it, while IsKeywordParameter leaves it out.
enum class KeywordTest : uint8_t { Exact, Prefix, Always };

// What a row does when its test passes.
enum class KeywordEffect : uint8_t {
  // The names tie table rows to the cases of ApplyEffect. Nothing here uses their numeric values,
  // so their order is free; the order of the table rows is not.
  Norm, Rev, Light, Dark, Help, Map, NoMap, MainMap, NoLine, ShowLl, HideLl,
  ShowCh, HideCh, Ps2Bug, KeepVideo, NoRam, UseRam, SunAngle, ShowMn, HideMn,
  Fast, Slow, Equinox, Zone, PcZone, ShowZone, Line, NoCity, City, NoMark,
  Mark, Sound, Quiet, NoCopy, LegendNone, LegendTime, LegendFull, LegendSun,
  LegendTimeB, ColourSet, ColourCode, TzZone, Precise, PlainSun,
  Twilight, NoTwilight, Moon, NoMoon,
};

// Both keywords must be written in capitals, because the parameter is upper-cased before the
// comparison and the table text is not.
struct KeywordRow {
  std::string_view keyword;    // compared with the upper-cased parameter (lengths first)
  std::string_view alternate;  // a second exact keyword of the same row, or empty
  KeywordTest test;       // a prefix test compares as many characters as the keyword has
  KeywordEffect effect;
};

// Every row is tested for every parameter, in this order.
constexpr KeywordRow keywordTable[] = {
    {"NORM", {}, KeywordTest::Exact, KeywordEffect::Norm},                //  1
    {"REV", {}, KeywordTest::Exact, KeywordEffect::Rev},                  //  2
    {"LIGHT", {}, KeywordTest::Exact, KeywordEffect::Light},              //  3
    {"DARK", {}, KeywordTest::Exact, KeywordEffect::Dark},                //  4
    {"HELP", "?", KeywordTest::Exact, KeywordEffect::Help},               //  5
    {"MAP", {}, KeywordTest::Prefix, KeywordEffect::Map},                 //  6
    {"NOMAP", {}, KeywordTest::Exact, KeywordEffect::NoMap},              //  7
    {"MAINMAP", {}, KeywordTest::Exact, KeywordEffect::MainMap},          //  8
    {"NOLINE", {}, KeywordTest::Exact, KeywordEffect::NoLine},            //  9
    {"SHOWLL", {}, KeywordTest::Exact, KeywordEffect::ShowLl},            // 10
    {"HIDELL", {}, KeywordTest::Exact, KeywordEffect::HideLl},            // 11
    {"SHOWCH", {}, KeywordTest::Exact, KeywordEffect::ShowCh},            // 12
    {"HIDECH", {}, KeywordTest::Exact, KeywordEffect::HideCh},            // 13
    {"PS2BUG", {}, KeywordTest::Exact, KeywordEffect::Ps2Bug},            // 14
    {"", {}, KeywordTest::Always, KeywordEffect::KeepVideo},              // 15
    {"NORAM", {}, KeywordTest::Exact, KeywordEffect::NoRam},              // 16
    {"USERAM", {}, KeywordTest::Exact, KeywordEffect::UseRam},            // 17
    {"SUNA", {}, KeywordTest::Prefix, KeywordEffect::SunAngle},           // 18
    {"SHOWMN", {}, KeywordTest::Exact, KeywordEffect::ShowMn},            // 19
    {"HIDEMN", {}, KeywordTest::Exact, KeywordEffect::HideMn},            // 20
    {"FAST", {}, KeywordTest::Exact, KeywordEffect::Fast},                // 21
    {"SLOW", {}, KeywordTest::Exact, KeywordEffect::Slow},                // 22
    {"EQUI", {}, KeywordTest::Prefix, KeywordEffect::Equinox},            // 23
    {"ZONE", {}, KeywordTest::Prefix, KeywordEffect::Zone},               // 24
    {"PCZONE", {}, KeywordTest::Prefix, KeywordEffect::PcZone},           // 25
    {"SHOWZONE", {}, KeywordTest::Exact, KeywordEffect::ShowZone},        // 26
    {"LINE", {}, KeywordTest::Prefix, KeywordEffect::Line},               // 27
    {"NOCITY", {}, KeywordTest::Exact, KeywordEffect::NoCity},            // 28
    {"CITY", {}, KeywordTest::Exact, KeywordEffect::City},                // 29
    {"NOMARK", {}, KeywordTest::Exact, KeywordEffect::NoMark},            // 30
    {"MARK", {}, KeywordTest::Exact, KeywordEffect::Mark},                // 31
    {"SOUND", {}, KeywordTest::Exact, KeywordEffect::Sound},              // 32
    {"QUIET", {}, KeywordTest::Exact, KeywordEffect::Quiet},              // 33
    {"NOCOPY", {}, KeywordTest::Exact, KeywordEffect::NoCopy},            // 34
    {"NONE", {}, KeywordTest::Exact, KeywordEffect::LegendNone},          // 35
    {"TIME", {}, KeywordTest::Exact, KeywordEffect::LegendTime},          // 36
    {"FULL", {}, KeywordTest::Exact, KeywordEffect::LegendFull},          // 37
    {"SUN", {}, KeywordTest::Exact, KeywordEffect::LegendSun},            // 38
    {"TIMEB", {}, KeywordTest::Exact, KeywordEffect::LegendTimeB},        // 39
    {"CSET", {}, KeywordTest::Exact, KeywordEffect::ColourSet},           // 40
    {"COL", {}, KeywordTest::Prefix, KeywordEffect::ColourCode},          // 41
    {"TZONE", {}, KeywordTest::Prefix, KeywordEffect::TzZone},            // 42
    {"PRECISE", {}, KeywordTest::Exact, KeywordEffect::Precise},          // 43
    {"PLAINSUN", {}, KeywordTest::Exact, KeywordEffect::PlainSun},        // 44
    {"TWILIGHT", {}, KeywordTest::Exact, KeywordEffect::Twilight},        // 45
    {"NOTWILIGHT", {}, KeywordTest::Exact, KeywordEffect::NoTwilight},    // 46
    {"MOON", {}, KeywordTest::Exact, KeywordEffect::Moon},                // 47
    {"NOMOON", {}, KeywordTest::Exact, KeywordEffect::NoMoon},            // 48
};

// upper must already be in capitals. An exact row keeps TIME apart from TIMEB, whereas a prefix
// row accepts any tail: "MAP3" matches MAP, and so does "MAPLE".
bool RowMatches(const KeywordRow& row, const std::string& upper) {
  switch (row.test) {
    case KeywordTest::Always:
      return true;
    case KeywordTest::Exact:
      // Without the check for an empty alternate, an empty parameter would equal the blank
      // alternate of nearly every exact row and set off all their effects.
      return upper == row.keyword || (!row.alternate.empty() && upper == row.alternate);
    case KeywordTest::Prefix:
      // A parameter shorter than the keyword fails here, so "MA" is not taken for MAP.
      return std::string_view(upper).starts_with(row.keyword);
  }
  return false;
}

// Reads text as a 32-bit integer: leading blanks, an optional sign, then
// digits to the end. False when the text is not such a number.
bool ReadInteger32(std::string_view text, int32_t& value) {
  // value is written only on success; on false the caller's variable keeps what it held, which may
  // be nothing at all.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The increment inside the comparison steps over either sign, and only a minus sets the flag.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Refuses text that is empty, all blanks or a lone sign, which would otherwise pass the digit
  // loop as 0.
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v is at most INT32_MAX before the next multiplication and cannot
    // overflow 64 bits. The magnitude is tested before the sign is applied, so -2147483648 is
    // refused too.
    if (v > INT32_MAX) return false;
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// COLnxxyy: the last five characters give feature n, dark colour xx and
// light colour yy; anything that does not read as such changes nothing.
void ApplyColourCode(const std::string& upper) {
  // "COL30460" leaves "30460": feature 3, dark 4 into entry 3, light 60 into entry 11. With too
  // few digits a letter of the keyword falls into the tail and the code is refused, as "L1234"
  // from "COL1234"; a blank is skipped instead, so "COL 1234" reads as feature 0 with 12 and 34.
  std::string_view tail(upper);
  if (tail.size() > 5) tail.remove_prefix(tail.size() - 5);
  int32_t value;
  if (!ReadInteger32(tail, value)) return;
  const int32_t n = value / 10000;
  // Five digits can give a feature of 8 or 9, which would write past the eight dark entries into
  // the light ones, and past those for the light shade.
  if (n >= 8) return;
  const int32_t r = value - n * 10000;
  screenPalette[n] = static_cast<uint8_t>(r / 100);
  screenPalette[8 + n] = static_cast<uint8_t>(r - (r / 100) * 100);
}

// A real rounded to the nearest integer (halves to even) and kept in a
// 16-bit signed variable, which wraps around.
int16_t RoundToInt16(double x) {
  // The remainder lies within -65535..65535, so the conversion to int32_t is defined for any
  // finite x. The step through uint16_t then wraps it: 40000 becomes -25536, and 2.5 rounds to 2.
  const double wrapped = std::fmod(std::nearbyint(x), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(wrapped)));
}

// Applies effect for the parameter text (cut to kParamTextMax), upper its
// upper-cased form.
void ApplyEffect(KeywordEffect effect, const std::string& upper, std::string_view text) {
  // Numbers and lookups work on the upper-cased text; only DefineZone and DefineTzZone get the
  // parameter in the letter case it was typed in.
  switch (effect) {
    case KeywordEffect::Norm: settings.styleReal = 0.0; settings.screenStyle = kStyleNorm; break;
    case KeywordEffect::Rev: settings.styleReal = 180.0; settings.screenStyle = kStyleRev; break;
    // LIGHT and DARK leave styleReal as the last NORM or REV set it.
    case KeywordEffect::Light: settings.screenStyle = kStyleLight; break;
    case KeywordEffect::Dark: settings.screenStyle = kStyleDark; break;
    case KeywordEffect::Help: ShowHelpScreen(false); break;
    // A parameter without a usable number gives 0, the same as NOMAP.
    case KeywordEffect::Map: settings.mapNumber = RoundToInt16(ExtractNumber(upper)); break;
    case KeywordEffect::NoMap: settings.mapNumber = 0; break;
    case KeywordEffect::MainMap: settings.mapNumber = settings.mainMapNumber; break;
    case KeywordEffect::NoLine: settings.gridOn = 0; break;
    case KeywordEffect::ShowLl: settings.gridLabelsOn = 1; break;
    case KeywordEffect::HideLl: settings.gridLabelsOn = 0; break;
    case KeywordEffect::ShowCh: settings.hideChanges = 0; break;
    case KeywordEffect::HideCh: settings.hideChanges = 1; break;
    case KeywordEffect::Ps2Bug: settings.ps2Bug = 1; break;
    // Derived from two other settings, so its row must stay below SHOWCH, HIDECH and PS2BUG in the
    // table: a change made by one of them is then taken up during the same parameter.
    case KeywordEffect::KeepVideo: settings.keepVideoMemory = (settings.hideChanges == 1 && settings.ps2Bug == 0) ? 1 : 0; break;
    case KeywordEffect::NoRam: settings.useVideoRam = 0; break;
    case KeywordEffect::UseRam: settings.useVideoRam = 1; break;
    // The angle is read in degrees and kept as its sine: "SUNA-6" stores about -0.1045, and a bare
    // "SUNA" stores 0.
    case KeywordEffect::SunAngle: sunState.sunAngleSin = std::sin(ExtractNumber(upper) * kDegToRad); break;
    case KeywordEffect::ShowMn: settings.showMn = 1; break;
    case KeywordEffect::HideMn: settings.showMn = 0; break;
    case KeywordEffect::Fast: settings.fastMode = 1; break;
    case KeywordEffect::Slow: settings.fastMode = 0; break;
    case KeywordEffect::Equinox: AddEquinoxCorrection(EquinoxInstant(upper)); break;
    case KeywordEffect::Zone: DefineZone(text); break;
    // FindZone gets the whole parameter, keyword included. The record found is copied, so
    // redefining that table entry later does not change pcZone.
    case KeywordEffect::PcZone: zones.pcZone = zones.zoneTable[FindZone(upper)]; break;
    case KeywordEffect::ShowZone: ListZones(); break;
    case KeywordEffect::Line:
      settings.gridSpacing = ExtractNumber(upper);
      // Catches a missing number, which reads as 0, as well as negative and tiny ones: "LINE"
      // gives 20, "LINE15" gives 15. The spacing left in settings is therefore at least 1.
      if (settings.gridSpacing < 1.0) settings.gridSpacing = 20.0;
      settings.gridOn = 1;
      break;
    case KeywordEffect::NoCity: settings.placesOn = 0; break;
    case KeywordEffect::City: settings.placesOn = 1; break;
    case KeywordEffect::NoMark: settings.markersOn = 0; break;
    case KeywordEffect::Mark: settings.markersOn = 1; break;
    case KeywordEffect::Sound: settings.quiet = 0; break;
    case KeywordEffect::Quiet: settings.quiet = 1; break;
    case KeywordEffect::NoCopy: settings.showHelpAtStart = 0; break;
    case KeywordEffect::LegendNone: settings.legendMode = kLegendNone; break;
    case KeywordEffect::LegendTime: settings.legendMode = kLegendTime; break;
    case KeywordEffect::LegendFull: settings.legendMode = kLegendFull; break;
    case KeywordEffect::LegendSun: settings.legendMode = kLegendSun; break;
    // TIMEB is accepted as another word for TIME and sets the same mode.
    case KeywordEffect::LegendTimeB: settings.legendMode = kLegendTime; break;
    // Runs the editor at once and returns only after an empty line, so the parameters that follow
    // wait for the user.
    case KeywordEffect::ColourSet: EditColourSet(); break;
    case KeywordEffect::ColourCode: ApplyColourCode(upper); break;
    case KeywordEffect::TzZone: DefineTzZone(text); break;
    case KeywordEffect::Precise: settings.preciseSun = 1; break;
    case KeywordEffect::PlainSun: settings.preciseSun = 0; break;
    case KeywordEffect::Twilight: settings.twilightOn = 1; break;
    case KeywordEffect::NoTwilight: settings.twilightOn = 0; break;
    case KeywordEffect::Moon: settings.moonOn = 1; break;
    case KeywordEffect::NoMoon: settings.moonOn = 0; break;
  }
}

// One line of the SHOWZONE listing.
void ListZone(int number, const ZoneRecord& zone) {
  // The column widths add up to 78, which keeps a zone on one row of an 80-column screen.
  ConsoleWriteInt(number, 4);
  ConsoleWriteField(zone.zoneKey, 8);
  ConsoleWriteField(zone.standardName, 8);
  ConsoleWriteField(zone.daylightName, 8);
  ConsoleWriteReal(zone.standardOffset, 10, 3);
  ConsoleWriteReal(zone.daylightOffset, 10, 3);
  ConsoleWriteReal(zone.daylightStart, 15, 6);
  ConsoleWriteReal(zone.daylightEnd, 15, 6);
  ConsoleEndLine();
}

}  // namespace

// Gathers minus signs, points and digits from anywhere in the text and drops the rest, so
// separated digits join: "MAP1A2" gives 12. There is no exponent form, as the E is dropped as
// well: "1E5" gives 15. Text that yields no proper number returns 0, which callers cannot tell
// from a written 0.
double ExtractNumber(std::string_view text) {
  std::string number;
  for (char ch : text) {
    if ((ch == '-' || ch == '.' || (ch >= '0' && ch <= '9')) && number.size() < kNumberTextLength)
      number += ch;
  }
  // Optional leading minus, digits with at most one point, at least one digit.
  size_t i = (!number.empty() && number[0] == '-') ? 1 : 0;
  int digits = 0, points = 0;
  for (; i < number.size(); ++i) {
    // A minus is allowed only as the first character gathered, so "LINE10-20" reads as 0 and not
    // as 10.
    if (number[i] == '.') ++points;
    else if (number[i] == '-') return 0.0;
    else ++digits;
  }
  if (digits == 0 || points > 1) return 0.0;
  return std::strtod(number.c_str(), nullptr);
}

// Overwrites the shared fieldSplit. Field 1 is taken to be the keyword, so a separator must follow
// it: in "EQUI92 3 20" the year would be read from the 3.
DayNumber EquinoxInstant(std::string_view line) {
  SplitFields(line);
  int v[6];
  // Missing or unreadable fields come back as 0, so a short line still fills all six values.
  for (int k = 0; k < 6; k++) v[k] = FieldInteger(fieldSplit.fields[k + 2]);
  // Two-digit years turn over at 45: 45 means 2045 and 46 means 1946. A bare "EQUI" has year 0 and
  // so becomes 2000.
  if (v[0] < 100) v[0] = v[0] <= 45 ? 2000 + v[0] : 1900 + v[0];
  // The values go in back to front, the year last. The casts are required because braces refuse a
  // narrowing from int.
  DateTime dt{static_cast<uint16_t>(v[5]), static_cast<uint16_t>(v[4]), static_cast<uint16_t>(v[3]),
              static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[0])};
  return DateToDayNumber(dt);
}

// The loop does not stop at a match, since the Always row has to run as well; for a text that is
// no keyword it is the only row that does. Nothing tells the caller so, which is why
// IsKeywordParameter exists.
void InterpretParameter(std::string_view paramText) {
  // Cut before upper-casing, so both forms passed to ApplyEffect cover the same characters.
  paramText = paramText.substr(0, kParamTextMax);
  const std::string upper = UpperCase(paramText);
  for (const KeywordRow& row : keywordTable)
    if (RowMatches(row, upper)) ApplyEffect(row.effect, upper, paramText);
}

// Applies no effect and makes the same cut as InterpretParameter, so the two agree on what
// matches. The Always row is left out because it would make every text a keyword.
bool IsKeywordParameter(std::string_view paramText) {
  const std::string upper = UpperCase(paramText.substr(0, kParamTextMax));
  for (const KeywordRow& row : keywordTable)
    if (row.test != KeywordTest::Always && RowMatches(row, upper)) return true;
  return false;
}

void ReportIgnoredParameter(std::string_view paramText, std::string_view where) {
  ReportWarning("\"" + std::string(paramText.substr(0, kParamTextMax)) + "\" " + std::string(where) +
                " is no keyword and was ignored (dayglobe --help lists them)");
}

void ListZones() {
  // zoneCount is the last index in use, not the number of entries, because entry 0 is listed too.
  for (int i = 0; i <= zones.zoneCount; ++i) {
    // Comes before the listing because ListZone prints the record's fields as they stand.
    ResolveZone(zones.zoneTable[i]);
    ListZone(i, zones.zoneTable[i]);
  }
  // The last two lines are not table entries; their numbers just continue the count. With
  // zoneCount 5 the table takes 0 to 5, pcZone shows as 6 and displayZone as 7.
  ListZone(zones.zoneCount + 1, zones.pcZone);
  ListZone(zones.zoneCount + 2, zones.displayZone);
}
