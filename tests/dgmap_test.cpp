// The map maker's run-length code and trailer, and the shipped maps it made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "raster.h"
#include "rle.h"

namespace {

// The loader's reading of a token stream, written out here from the rules of the format: returns
// the bytes, and whether the last token ended exactly at `length` with no data left over.
bool ReferenceDecode(const std::vector<uint8_t>& tokens, size_t length, Plane& out)
{
    // A token is a literal byte, except that 0 and 255 are followed by a count byte. Since out is
    // cleared first, the caller's old contents never count towards length.
    out.clear();
    size_t p = 0;
    // The loop may end with out longer than length, because a run is inserted whole. The size
    // comparison at the end turns such an overshoot into false.
    while (out.size() < length && p < tokens.size()) {
        uint8_t b = tokens[p++];
        if (b == 0 || b == 255) {
            if (p == tokens.size())
                return false;
            // A count of 0 inserts nothing and still uses up two token bytes.
            out.insert(out.end(), tokens[p++], b);
        } else {
            out.push_back(b);
        }
    }
    // Stricter than DecodePlane, which accepts unread data after the last byte it needs. Here
    // leftover tokens fail, so the encoder is also held to emitting nothing superfluous.
    return out.size() == length && p == tokens.size();
}

Plane Filled(size_t n, uint8_t v) { return Plane(n, v); }

TEST(DgmapRle, EncodesPlanesThatDecodeBackExactly)
{
    Plane mixed;
    // 37 is odd, so i * 37 modulo 256 runs through all 256 values before it repeats, and
    // neighbouring bytes always differ. No run longer than one byte arises.
    for (int i = 0; i < 1000; i++)
        mixed.push_back(uint8_t(i * 37));           // every value, 0 and 255 as lone bytes
    Plane runs;
    // A count byte holds at most 255, so the lengths sit on both sides of one and two full runs:
    // 256 needs 255 + 1, 511 needs 255 + 255 + 1. The 7 parts the zeros from the 255s, while each
    // run of 255s meets the next run of zeros directly.
    for (size_t n : {1u, 254u, 255u, 256u, 511u, 600u}) {
        runs.insert(runs.end(), n, 0);
        runs.push_back(7);
        runs.insert(runs.end(), n, 255);
    }
    // The last token is a one-byte literal here, not a run pair, so an encoder that forgets what
    // is pending after its final run would lose the 9.
    Plane endsInSingle = Filled(300, 0);
    endsInSingle.push_back(9);
    struct Case {
        const char* name;
        Plane plane;
    } cases[] = {
        {"all ocean bits clear", Filled(planeBytes, 0)},
        {"all bits set", Filled(planeBytes, 255)},
        {"lone bytes", mixed},
        {"runs around 255", runs},
        {"ends in a single byte", endsInSingle},
        {"one byte", Filled(1, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> tokens = EncodePlane(c.plane);
        Plane back;
        EXPECT_TRUE(ReferenceDecode(tokens, c.plane.size(), back));
        EXPECT_EQ(back, c.plane);
    }
    // 28000 zero bytes need 109 full runs and one of 205: two bytes each.
    std::vector<uint8_t> zeros = EncodePlane(Filled(planeBytes, 0));
    // Every run is a value and count pair, so index 1 holds the first count and index 219 the
    // last. The full runs have to come first and the remainder of 205 at the end.
    ASSERT_EQ(zeros.size(), 220u);
    EXPECT_EQ(zeros[1], 255);
    EXPECT_EQ(zeros[219], 28000 - 109 * 255);
}

TEST(DgmapRle, DecoderStopsAtTheLengthAndRefusesOverrunsAndShortData)
{
    Plane out;
    // Decodes to 5, 255, 255: the leading pair 0, 0 is consumed without output, then come one
    // literal and a run of two.
    const std::vector<uint8_t> zeroCount = {0, 0, 5, 255, 2};   // a count of 0 writes nothing
    EXPECT_TRUE(DecodePlane(zeroCount.data(), zeroCount.size(), 3, out));
    EXPECT_EQ(out, (Plane{5, 255, 255}));
    const std::vector<uint8_t> trailing = {9, 9, 0, 40};        // stops once 2 bytes are out
    EXPECT_TRUE(DecodePlane(trailing.data(), trailing.size(), 2, out));
    EXPECT_EQ(out, (Plane{9, 9}));
    // The literal 1 and five zeros make 6 bytes against a length of 4. The decoder has to refuse
    // this, not cut the run short.
    const std::vector<uint8_t> overrun = {1, 0, 5};             // run passes the length
    EXPECT_FALSE(DecodePlane(overrun.data(), overrun.size(), 4, out));
    const std::vector<uint8_t> shortRun = {1, 255};             // count byte missing
    EXPECT_FALSE(DecodePlane(shortRun.data(), shortRun.size(), 4, out));
    // Only the first 9 of the array is offered, so one byte comes out where two are wanted.
    EXPECT_FALSE(DecodePlane(trailing.data(), 1, 2, out));      // data ends first
}

TEST(DgmapRle, BlocksAndTrailerFillWholeRecords)
{
    // One odd byte splits the zeros into runs of 100 and 27899. With runs as long as possible that
    // takes 2 + 1 + 220 = 223 token bytes, so packed is 227 with the header and the block is
    // padded to 256.
    Plane plane = Filled(planeBytes, 0);
    plane[100] = 0x3C;
    std::vector<uint8_t> block = PackPlaneBlock(plane);
    // The block starts with two 16-bit sizes, low byte first. The packed size includes these four
    // header bytes, as the comparison with 4 + the token count shows.
    size_t unpacked = block[0] | (block[1] << 8), packed = block[2] | (block[3] << 8);
    EXPECT_EQ(unpacked, 28000u);
    EXPECT_EQ(packed, 4 + EncodePlane(plane).size());
    EXPECT_EQ(block.size(), (packed + 127) / 128 * 128);

    // The trailer is the last 128 bytes: 16 fields of 8 bytes, each a length byte and up to 7
    // characters. Field n starts at 8 * n, so the bottom latitude (field 2) is at 16, the colour
    // code (12) at 96 and the second title part (14) at 112. An empty part has length 0.
    MapTrailerText text;
    text.projection = "POLAR";
    text.topLat = "0";
    text.bottomLat = "-90";
    text.westLon = "-180";
    text.eastLon = "180";
    text.colourCode = "!1";
    text.title = {"South", " Polar", ""};
    std::array<Plane, 4> planes = {plane, plane, plane, Filled(planeBytes, 0)};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(BuildMapFile(planes, text, file, error)) << error;
    EXPECT_EQ(file.size() % 128, 0u);
    const uint8_t* trailer = &file[file.size() - 128];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trailer), 6), "\x05POLAR");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trailer + 16), 4), "\x03-90");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trailer + 96), 3), "\x02!1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(trailer + 112), 7), "\x06 Polar");
    EXPECT_EQ(trailer[120], 0);

    DecodedMap map;
    ASSERT_TRUE(ParseMapFile(file, map, error)) << error;
    EXPECT_EQ(map.planes, planes);
    EXPECT_EQ(map.fields[2], "-90");

    // One field has room for 7 characters, so BuildMapFile must fail instead of shortening the
    // title.
    text.title[0] = "Antarctic";                              // 9 characters
    EXPECT_FALSE(BuildMapFile(planes, text, file, error));
}

// ---- The rasteriser ----------------------------------------------------------------------------

GeoLine Ring(std::initializer_list<GeoPoint> points) { return GeoLine(points); }

// Points are longitude first, then latitude. The ring is closed by repeating its first corner.
GeoPolygon Square(double west, double south, double east, double north)
{
    return {{Ring({{west, south}, {east, south}, {east, north}, {west, north}, {west, south}})}};
}

// The bounds must be in place before ComputeBoxScales runs, since it derives the scales from the
// box.
MapBox Rect(double top, double bottom, double west, double east)
{
    MapBox box;
    box.topLat = top;
    box.bottomLat = bottom;
    box.westLon = west;
    box.eastLon = east;
    ComputeBoxScales(box);
    return box;
}

// Rect has already computed scales for a box without the polar flag, so they are computed again
// once the flag is set.
MapBox Polar(double top, double bottom)
{
    MapBox box = Rect(top, bottom, -180, 180);
    box.polar = true;
    ComputeBoxScales(box);
    return box;
}

// Takes latitude before longitude, the reverse of a GeoPoint. The projected position is rounded to
// the nearest pixel, and the place must fall on the 640 by 350 screen because the index is built
// straight from it.
int ColourAt(const Picture& picture, const MapBox& box, double lat, double lon)
{
    double x, y;
    ProjectPoint(box, {lon, lat}, x, y);
    int px = int(std::lrint(x)), py = int(std::lrint(y));
    EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 350) << lat << "," << lon << " is off the screen";
    return picture[py * 640 + px];
}

TEST(DgmapRaster, RingsAcross180AndAroundAPoleFillTheRightSide)
{
    // Taken literally, the step from 170 to -170 would sweep 340 degrees the wrong way. The cases
    // demand an island only 20 degrees wide: on the map from 160 to 200 it ends at 190, so 195 is
    // sea.
    Geography island;   // as the data cuts nothing: from 170 east straight on to -170
    island.land.push_back({{Ring({{170, -10}, {-170, -10}, {-170, 10}, {170, 10}, {170, -10}})}});
    Geography cap;      // a southern ice cap given only by its coast, as the data has it
    // The coast runs once round the globe at 30 south and its ends lie 360 degrees apart, so it
    // encloses nothing by itself. The cases fix which side is land: -60 and the south pole are
    // inside, -20 and the whole northern map are not.
    GeoLine coast;
    for (int lon = -180; lon <= 180; lon += 10)
        coast.push_back({double(lon), -30});
    cap.land.push_back({{coast}});
    // geo is a reference, so island and cap must outlive the table. Colour 1 is sea and 2 is land.
    struct Case {
        const char* name;
        const Geography& geo;
        MapBox box;
        double lat, lon;
        int colour;
    } cases[] = {
        {"island, world map, east part", island, Rect(90, -90, -180, 180), 0, 175, 2},
        {"island, world map, west part", island, Rect(90, -90, -180, 180), 0, -175, 2},
        {"island, map across 180", island, Rect(20, -20, 160, 200), 0, 180, 2},
        {"island, map across 180, beyond it", island, Rect(20, -20, 160, 200), 0, 195, 1},
        {"cap, world map, inside", cap, Rect(90, -90, -180, 180), -60, 40, 2},
        {"cap, world map, near the pole", cap, Rect(90, -90, -180, 180), -89, -100, 2},
        {"cap, world map, outside", cap, Rect(90, -90, -180, 180), -20, 40, 1},
        {"cap, north polar map, pole", cap, Polar(90, 0), 90, 0, 1},
        {"cap, north polar map, tropic", cap, Polar(90, 0), 20, 90, 1},
        {"cap, south polar map, pole", cap, Polar(0, -90), -90, 0, 2},
        {"cap, south polar map, inside", cap, Polar(0, -90), -40, 90, 2},
        {"cap, south polar map, outside", cap, Polar(0, -90), -10, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColourAt(RasterMap(c.box, c.geo, {}), c.box, c.lat, c.lon), c.colour);
    }
}

TEST(DgmapRaster, CoastLakesBordersAndFrame)
{
    Geography geo;
    // The two countries share the edge at longitude 10. With land on both sides that edge must not
    // turn into coast; it shows only the border colour 0.
    geo.land = {Square(0, 0, 10, 10), Square(10, 0, 20, 10)};
    geo.borders = {Ring({{10, 0}, {10, 10}})};
    geo.lakes = {Square(3, 3, 6, 6), Square(15, 5, 15.05, 5.05)};   // the second is below a pixel
    MapBox box = Rect(12, -2, -2, 22);
    Picture p = RasterMap(box, geo, {});
    double x0, y;
    ProjectPoint(box, {0, 8}, x0, y);
    // By the formula in PlaceToPixel, longitude 0 falls at 2 * 640 / 24 = 53.33, so first is 54.
    // Pixel 53 must still be ocean, 54 the coast and 55 plain land. Rounding to nearest would give
    // 53 and shift all three checks.
    int first = int(std::ceil(x0)), row = int(std::lrint(y));
    EXPECT_EQ(p[row * 640 + first - 1], 1) << "ocean west of the coast";
    EXPECT_EQ(p[row * 640 + first], 3) << "first land pixel is coast";
    EXPECT_EQ(p[row * 640 + first + 1], 2) << "then land";
    EXPECT_EQ(ColourAt(p, box, 8, 10), 0) << "border between the two countries";
    EXPECT_EQ(ColourAt(p, box, 4.5, 4.5), 1) << "lake as water";
    EXPECT_EQ(ColourAt(p, box, 4.5, 3), 3) << "land at the lake shore";
    EXPECT_EQ(ColourAt(p, box, 5, 15), 2) << "a lake too small to show stays land";
    EXPECT_EQ(ColourAt(p, box, -1, 10), 1) << "border not drawn over the sea";
    for (int i : {0, 639, 349 * 640, 349 * 640 + 639, 100 * 640})
        EXPECT_EQ(p[i], 7) << "frame at " << i;
}

// ---- The shipped maps --------------------------------------------------------------------------

struct ShippedMap {
    // number comes from the file name; the four bounds are trailer fields 1 to 4 converted from
    // text, in degrees.
    int number;
    DecodedMap map;
    double top, bottom, west, east;
};

double FieldNumber(const std::string& text)
{
    char* end = nullptr;
    // strtod leaves end at the first character it cannot use, so a terminator there means the
    // whole text was a number. Empty text also ends at a terminator, hence the separate test for
    // it.
    double v = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == 0) << "bound \"" << text << "\" is not a number";
    return v;
}

// Problems are reported with EXPECT, so one bad file does not hide faults in the others. Both
// shipped-map tests load their own copy through this function.
std::vector<ShippedMap> LoadShippedMaps()
{
    std::vector<ShippedMap> maps;
    for (const auto& entry : std::filesystem::directory_iterator(DG_SOURCE_DATA_DIR)) {
        std::string name = entry.path().filename().string();
        // Eight characters is the shortest possible name: "Map", one digit and ".EGA". The size
        // test also keeps the substr offset from wrapping below zero.
        if (name.size() < 8 || name.rfind("Map", 0) != 0 || name.substr(name.size() - 4) != ".EGA")
            continue;
        ShippedMap m;
        // atoi starts after "Map" and stops at the dot, so Map17.EGA gives 17.
        m.number = std::atoi(name.c_str() + 3);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadFileBytes(entry.path().string(), bytes)) << name;
        std::string error;
        EXPECT_TRUE(ParseMapFile(bytes, m.map, error)) << name << ": " << error;
        // Checks the raw length bytes in the file, one every 8 bytes. The size condition keeps the
        // subtraction of 128 from wrapping on a short file.
        for (int f = 0; f < trailerFields && bytes.size() >= 128; f++)
            EXPECT_LE(bytes[bytes.size() - 128 + f * 8], 7) << name << " field " << f;
        m.top = FieldNumber(m.map.fields[1]);
        m.bottom = FieldNumber(m.map.fields[2]);
        m.west = FieldNumber(m.map.fields[3]);
        m.east = FieldNumber(m.map.fields[4]);
        maps.push_back(std::move(m));
    }
    // Directory order is unspecified; sorting by number makes the order of any failure messages
    // repeatable.
    std::sort(maps.begin(), maps.end(), [](const ShippedMap& a, const ShippedMap& b) { return a.number < b.number; });
    return maps;
}

// Plane k supplies bit k of the colour, and the leftmost pixel of a byte is its top bit. For x =
// 10 that is byte 1 of the row, shifted right by 5.
int Pixel(const DecodedMap& map, int x, int y)
{
    int c = 0;
    for (int k = 0; k < 4; k++)
        c |= ((map.planes[k][y * planeRowBytes + x / 8] >> (7 - x % 8)) & 1) << k;
    return c;
}

// Screen pixel of a place, by the program's projection formulas.
void PlaceToPixel(const ShippedMap& m, double lat, double lon, int& x, int& y)
{
    // Longitude is not wrapped, so a place on a map that crosses 180 must be given in that map's
    // own range, such as 183.5 instead of -176.5. On Map1, 30 north 40 west gives x = 140 * 640 /
    // 360, rounded to 249, and y = 117.
    if (m.map.fields[0] != "POLAR") {
        x = int(std::lrint((lon - m.west) * 640 / (m.east - m.west)));
        y = int(std::lrint((m.top - lat) * 350 / (m.top - m.bottom)));
        return;
    }
    // e is the latitude span from the pole to the map's edge, and d the place's distance from the
    // pole. At d = e the sideways offset is 320, the screen edge, but the vertical one is 175 /
    // 0.75 = 233, so the outermost latitudes run off the top and bottom.
    double e = m.top - m.bottom, a = lon * 0.017453292519943295;
    bool north = m.top > 85;
    double d = north ? m.top - lat : lat - m.bottom;
    x = 320 + int(std::lrint(std::sin(a) * (d * (320 / e))));
    // Longitude 0 points down on a northern map and up on a southern one. On Map3, 60 south 90
    // west has d = 30 and e = 90, which gives x = 320 - 107 = 213 and y = 175.
    y = 175 + (north ? 1 : -1) * int(std::lrint(std::cos(a) * (d * ((175 / e) / 0.75))));
}

// Colours found within `radius` pixels of a place.
std::set<int> ColoursNear(const ShippedMap& m, double lat, double lon, int radius)
{
    // The square window is clipped to the screen, so places near an edge can be asked for. Radius
    // 0 looks at a single pixel, radius 3 at up to 49.
    int cx, cy;
    PlaceToPixel(m, lat, lon, cx, cy);
    std::set<int> found;
    for (int y = std::max(0, cy - radius); y <= std::min(349, cy + radius); y++)
        for (int x = std::max(0, cx - radius); x <= std::min(639, cx + radius); x++)
            found.insert(Pixel(m.map, x, y));
    return found;
}

// The result points into the caller's vector and is valid only while that vector lives unchanged.
// It is null when no map has the number.
const ShippedMap* Find(const std::vector<ShippedMap>& maps, int number)
{
    for (const ShippedMap& m : maps)
        if (m.number == number)
            return &m;
    return nullptr;
}

TEST(DgmapShippedMaps, EveryMapDecodesWithASaneTrailerAndOnlyMapFeatures)
{
    std::vector<ShippedMap> maps = LoadShippedMaps();
    ASSERT_GE(maps.size(), 13u);
    bool crossing180 = false;
    for (const ShippedMap& m : maps) {
        SCOPED_TRACE("Map" + std::to_string(m.number));
        for (const Plane& p : m.map.planes)
            EXPECT_EQ(p.size(), 28000u);
        EXPECT_EQ(m.map.planes[3], Plane(planeBytes, 0)) << "the day/night plane is left clear";
        bool polar = m.map.fields[0] == "POLAR";
        EXPECT_TRUE(polar || m.map.fields[0] == "RECT");
        EXPECT_GT(m.top, m.bottom);
        EXPECT_GT(m.east, m.west);
        if (polar) {
            EXPECT_TRUE(m.top == 90 || m.bottom == -90);
        }
        // A rectangular map across the date line keeps east above west by counting on past 180. At
        // least one shipped map has to do so, which is checked after the loop.
        crossing180 |= !polar && m.east > 180;
        EXPECT_EQ(m.map.fields[12], "!1");                     // no recolouring, own frame
        EXPECT_FALSE(m.map.fields[13].empty());
        std::set<int> colours;
        for (int y = 0; y < 350; y++)
            for (int x = 0; x < 640; x++)
                colours.insert(Pixel(m.map, x, y));
        colours.erase(0);                                  // borders: not on every map
        // Set equality works both ways: sea, land, coast and frame must all occur on every map,
        // and no other colour may, apart from the border colour removed above.
        EXPECT_EQ(colours, (std::set<int>{1, 2, 3, 7}));
        for (int x = 0; x < 640; x++)
            EXPECT_TRUE(Pixel(m.map, x, 0) == 7 && Pixel(m.map, x, 349) == 7);
        for (int y = 0; y < 350; y++)
            EXPECT_TRUE(Pixel(m.map, 0, y) == 7 && Pixel(m.map, 639, y) == 7);
    }
    EXPECT_TRUE(crossing180);
    struct Bounds {
        int number;
        const char* projection;
        double top, bottom, west, east;
    } fixed[] = {
        {1, "RECT", 90, -90, -180, 180},
        {2, "POLAR", 90, 0, -180, 180},
        {3, "POLAR", 0, -90, -180, 180},
    };
    // Exact comparison of doubles is sound here, as these whole-number bounds convert from text
    // without rounding.
    for (const Bounds& b : fixed) {
        const ShippedMap* m = Find(maps, b.number);
        ASSERT_NE(m, nullptr) << "Map" << b.number;
        EXPECT_EQ(m->map.fields[0], b.projection);
        EXPECT_EQ(m->top, b.top);
        EXPECT_EQ(m->bottom, b.bottom);
        EXPECT_EQ(m->west, b.west);
        EXPECT_EQ(m->east, b.east);
    }
}

TEST(DgmapShippedMaps, KnownPlacesShowTheRightFeatures)
{
    std::vector<ShippedMap> maps = LoadShippedMaps();
    const std::set<int> ocean = {1}, land = {2}, landOrCoast = {2, 3};
    struct Spot {
        int map;
        const char* place;
        double lat, lon;
        int radius;                                    // pixels around the place to look at
        std::set<int> allowed;                         // every pixel there is one of these
    } spots[] = {
        {1, "mid-Atlantic", 30, -40, 3, ocean},
        {1, "central Pacific", 0, -150, 3, ocean},
        {1, "Indian Ocean", -20, 75, 3, ocean},
        {1, "Caspian Sea", 42, 50.5, 0, ocean},
        {1, "central Sahara", 25, 5, 2, land},
        {1, "Siberia", 62, 100, 2, land},
        {1, "Amazon", -8, -55, 2, land},
        {1, "central Australia", -25, 134, 2, land},
        {1, "Antarctica near the pole", -86, 30, 2, land},
        {1, "London", 51.5, -0.1, 0, landOrCoast},
        {2, "north pole", 90, 0, 2, ocean},
        {2, "Greenland ice", 75, -40, 2, land},
        {3, "south pole", -90, 0, 2, land},
        {3, "Southern Ocean", -60, -90, 2, ocean},
        {17, "Chatham Islands, east of 180", -43.9, 183.5, 3, {1, 2, 3}},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(std::string("Map") + std::to_string(s.map) + " " + s.place);
        const ShippedMap* m = Find(maps, s.map);
        ASSERT_NE(m, nullptr);
        // Every pixel in the window must have an allowed colour, so large radii go with places
        // deep inside one feature, and London, close to water, gets radius 0.
        for (int c : ColoursNear(*m, s.lat, s.lon, s.radius))
            EXPECT_TRUE(s.allowed.count(c)) << "colour " << c;
    }
    // Coast and borders are where they belong.
    const ShippedMap* world = Find(maps, 1);
    ASSERT_NE(world, nullptr);
    // Lines are looked for within two pixels, because a Map1 pixel spans 360 / 640 = 0.56 degrees
    // of longitude. One matching pixel is enough.
    EXPECT_TRUE(ColoursNear(*world, 48.9, 8.2, 2).count(0)) << "France/Germany border near the Rhine";
    EXPECT_TRUE(ColoursNear(*world, 36.8, -8.9, 2).count(3)) << "Portugal's coast at Cape St Vincent";
    const ShippedMap* newZealand = Find(maps, 17);
    ASSERT_NE(newZealand, nullptr);
    // The entry for these islands in the table above would also accept open sea, so this check is
    // the one that requires a coast pixel there.
    EXPECT_TRUE(ColoursNear(*newZealand, -43.9, 183.5, 3).count(3)) << "Chatham Islands drawn";
}

}  // namespace
