// Pictures at a size (--size): sizes refused, the square-degree geometry edge
// to edge, day and night (and the twilight bands) against the sun's altitude
// at each pixel's centre, the legend and label strings against the EGA
// picture's at the same instant, and the vector path with a hand-made map.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "driver/sizedpicture.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/update.h"
#include "graphics/graphics.h"
#include "map/projection.h"
#include "map/sizedmap.h"
#include "map/twilight.h"
#include "map/vectors.h"
#include "places/redraw.h"
#include "platform/platform.h"
#include "platform/vec_module.h"
#include "time/sun.h"

extern "C" const VectorModule* DayglobeVectorModule();

namespace {

int64_t UnixSeconds(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  const sys_days d{std::chrono::year{year} / month / day};
  return d.time_since_epoch().count() * int64_t{86400} + hour * 3600 + minute * 60;
}

// One completed headless pass at the instant with these keyword parameters
// (after the shipped configuration file), pictures at width x height; the
// EGA picture's texts go to logPath when one is named.
void OnePass(int64_t unixSeconds, std::vector<std::string> keywords, int width, int height,
             const std::string& logPath = "") {
  platformOptions = PlatformOptions{};
  platformOptions.frontend = Frontend::Headless;
  platformOptions.haveAt = true;
  platformOptions.atUnixSeconds = unixSeconds;
  platformOptions.keys = "x";  // never read, so no pass ends the run
  platformOptions.dataDir = DG_SOURCE_DATA_DIR;
  platformOptions.sizeWidth = width;
  platformOptions.sizeHeight = height;
  platformOptions.logPath = logPath;
  UseLinkedVectorModule(DayglobeVectorModule());
  std::string error;
  ASSERT_TRUE(PlatformStart(error)) << error;
  keywords.insert(keywords.begin(), "NOCOPY");
  StartUp(keywords);
  keyTailMark = KeyTail();
  FullRedraw();
  keyTailMark = KeyTail();
  UpdateDisplay();
}

TEST(PictureSize, BadSizesAreRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {{"--size", "1920x1080", "--snapshot", "a.png"}, true, ""},
      {{"--size", "64x16384", "--snapshot", "a.png"}, true, ""},
      {{"--size", "63x100", "--snapshot", "a.png"}, false, "64 to 16384"},
      {{"--size", "100x16385", "--snapshot", "a.png"}, false, "64 to 16384"},
      {{"--size", "16384x16384", "--snapshot", "a.png"}, false, "at most 1 GB"},
      {{"--size", "1920", "--snapshot", "a.png"}, false, "WIDTHxHEIGHT"},
      {{"--size", "x1080", "--snapshot", "a.png"}, false, "WIDTHxHEIGHT"},
      {{"--size", "-100x100", "--snapshot", "a.png"}, false, "WIDTHxHEIGHT"},
      {{"--size", "1920x1080"}, false, "needs --snapshot"},
      {{"--size", "1920x1080", "--tty", "--snapshot", "a.png"}, false, "headless"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"dayglobe"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    PlatformOptions options;
    std::vector<std::string> parameters;
    bool help = false;
    std::string error;
    const bool ok = ParseCommandLine(int(argv.size()), argv.data(), options, parameters, help, error);
    EXPECT_EQ(ok, c.ok) << c.args[1] << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    } else {
      EXPECT_EQ(options.frontend, Frontend::Headless);
    }
  }
}

TEST(SizedMapGeometry, WorldMapAtTwoToOneFillsThePictureEdgeToEdge) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NONE"}, 720, 360);
  const SizedMap m = LayOutSizedMap(720, 360, -180, 180, -90, 90);
  for (int x : {0, 1, 359, 719}) {
    for (int y : {0, 179, 359}) {
      double lat, lon;
      ASSERT_TRUE(SizedFromPicture(m, x + 0.5, y + 0.5, lat, lon));
      EXPECT_NEAR(lon, -180 + 360 * (x + 0.5) / 720, 1e-9);
      EXPECT_NEAR(lat, 90 - 180 * (y + 0.5) / 360, 1e-9);
      double px, py;
      SizedToPicture(m, lat, lon, px, py);
      EXPECT_NEAR(px, x + 0.5, 1e-9);
      EXPECT_NEAR(py, y + 0.5, 1e-9);
    }
  }
  SizedPicture picture;
  BuildSizedPicture(720, 360, MapVectors{}, picture);
  const VecClip& clip = picture.drawing.mapClip;
  EXPECT_EQ(clip.disc, 0);
  EXPECT_DOUBLE_EQ(clip.left, 0);
  EXPECT_DOUBLE_EQ(clip.top, 0);
  EXPECT_DOUBLE_EQ(clip.right, 720);
  EXPECT_DOUBLE_EQ(clip.bottom, 360);
  PlatformStop();
}

TEST(SizedMapGeometry, TheShortSideGrowsAroundTheCentreAndPolarMapsAreRound) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NONE"}, 1000, 300);
  // Wider than 2:1: more longitudes, wrapping past the edges; same scale both ways.
  SizedMap m = LayOutSizedMap(1000, 300, -180, 180, -90, 90);
  EXPECT_DOUBLE_EQ(m.scale, 300.0 / 180);
  EXPECT_DOUBLE_EQ(m.westLon, -300);
  EXPECT_DOUBLE_EQ(m.topLat, 90);
  // Taller than 2:1: latitudes beyond the poles are off the globe.
  m = LayOutSizedMap(400, 300, -180, 180, -90, 90);
  double lat, lon;
  EXPECT_FALSE(SizedFromPicture(m, 200, 1, lat, lon));
  EXPECT_TRUE(SizedFromPicture(m, 200, 150, lat, lon));
  EXPECT_NEAR(lat, 0, 1e-9);
  PlatformStop();

  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"MAP2", "NOCITY", "NONE"}, 800, 600);
  ASSERT_TRUE(proj.isPolar);
  m = LayOutSizedMap(800, 600, -180, 180, proj.bottomLat, proj.topLat);
  EXPECT_DOUBLE_EQ(m.radius, 300);
  double x1, y1, x2, y2;
  SizedToPicture(m, proj.bottomLat, 90, x1, y1);  // the outer circle, east and south of the pole
  SizedToPicture(m, proj.bottomLat, 0, x2, y2);
  EXPECT_NEAR(x1 - 400, 300, 1e-9);
  EXPECT_NEAR(y2 - 300, 300, 1e-9);
  PlatformStop();
}

// The sine of the sun's altitude at (lat, lon).
double AltitudeSine(double lat, double lon, double sunLat, double sunLon) {
  const double r = M_PI / 180;
  return std::sin(lat * r) * std::sin(sunLat * r) + std::cos(lat * r) * std::cos(sunLat * r) * std::cos((lon - sunLon) * r);
}

TEST(SizedDayNight, EveryPixelFollowsTheSunsAltitudeAtItsCentre) {
  for (const char* style : {"NOTWILIGHT", "TWILIGHT"}) {
    OnePass(UnixSeconds(2027, 6, 21, 15, 30), {"NOCITY", "NONE", "PRECISE", style}, 360, 180);
    const bool twilight = style[0] == 'T';
    const SizedMap m = LayOutSizedMap(360, 180, -180, 180, -90, 90);
    std::vector<uint8_t> w(360 * 180);
    SizedDayWeights(m, g.sunLat, g.sunLon, false, sunState.sunAngleSin, twilight, w.data());
    // The levels: the lit side at SUNANGLE, then the bands.
    struct Level {
      double sine, weight;
    };
    std::vector<Level> levels = {{sunState.sunAngleSin, 1}};
    if (twilight)
      for (const TwilightBand& b : kTwilightBandTable)
        levels.push_back({std::sin(b.altitude * M_PI / 180), TwilightBandDensity(b)});
    const double pixelAngle = M_PI / 180 / m.scale;
    int checked = 0;
    for (int y = 0; y < 180; ++y) {
      for (int x = 0; x < 360; ++x) {
        const double lat = 90 - (y + 0.5), lon = -180 + (x + 0.5);
        const double s = AltitudeSine(lat, lon, g.sunLat, g.sunLon);
        // Away from every level by more than a pixel's angle, the weight is the level's.
        bool nearEdge = false;
        double expected = 0;
        for (const Level& l : levels) {
          if (std::fabs(s - l.sine) <= pixelAngle) nearEdge = true;
          if (s > l.sine) expected = std::max(expected, l.weight);
        }
        if (nearEdge) continue;
        ++checked;
        EXPECT_NEAR(w[size_t(y) * 360 + size_t(x)], expected * kFullDayWeight, 1) << style << " at " << x << "," << y;
      }
    }
    EXPECT_GT(checked, 60000);
    PlatformStop();
  }
}

TEST(SizedDayNight, BandEdgesSitAtTheirAltitudes) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NONE", "TWILIGHT"}, 3600, 1800);
  const SizedMap m = LayOutSizedMap(3600, 1800, -180, 180, -90, 90);
  std::vector<uint8_t> w(size_t(3600) * 1800);
  SizedDayWeights(m, 0, 0, false, sunState.sunAngleSin, true, w.data());  // the sun over 0 N 0 E: altitude 90 - |lon| on the equator
  auto weightAt = [&](double lon) {
    const int x = int((lon + 180) * 10);
    return int(w[size_t(900) * 3600 + size_t(x)]);
  };
  const double lit = std::asin(sunState.sunAngleSin) * 180 / M_PI;
  EXPECT_EQ(weightAt(90 - lit - 0.3), 255);      // just above the SUNANGLE altitude
  EXPECT_EQ(weightAt(90 - lit + 0.3), 128);      // civil: half
  EXPECT_EQ(weightAt(90 + 6 - 0.3), 128);
  EXPECT_EQ(weightAt(90 + 6 + 0.3), 64);         // nautical: a quarter
  EXPECT_EQ(weightAt(90 + 12 + 0.3), 32);        // astronomical: an eighth
  EXPECT_EQ(weightAt(90 + 18 + 0.3), 0);         // night
  PlatformStop();
}

// The strings of the EGA picture's transcript ("text X Y COLOUR "STRING"").
std::vector<std::string> LoggedTexts(const std::string& path, int colour) {
  std::ifstream in(path);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    int x, y, c;
    char text[256] = {};
    if (std::sscanf(line.c_str(), "text %d %d %d \"%255[^\"]\"", &x, &y, &c, text) == 4 && c == colour)
      texts.push_back(text);
  }
  return texts;
}

TEST(SizedTexts, LegendAndLabelsSayWhatTheEgaPictureSays) {
  const std::string log = std::string(DG_BINARY_DIR) + "/vector_picture_test.log";
  OnePass(UnixSeconds(2027, 6, 21, 6, 0), {"CITY", "FULL", "MAP1"}, 1920, 1080, log);
  SizedPicture picture;
  BuildSizedPicture(1920, 1080, MapVectors{}, picture);
  PlatformStop();
  const std::vector<std::string> legend = LoggedTexts(log, 12);
  const std::vector<std::string> labels = LoggedTexts(log, 7);
  ASSERT_EQ(legend.size(), 2u);
  std::vector<std::string> sizedLegend, sizedLabels, sizedTimes;
  for (const VecText& t : picture.drawing.topTexts) (t.colour == 12 ? sizedLegend : sizedTimes).push_back(t.text);
  for (const VecText& t : picture.drawing.mapTexts)
    if (t.colour == 7) sizedLabels.push_back(t.text);
  EXPECT_EQ(std::set<std::string>(sizedLegend.begin(), sizedLegend.end()),
            std::set<std::string>(legend.begin(), legend.end()));
  // The places both pictures show carry the same label and the same time;
  // the screen's transcript has the labels, then the times, in place order.
  ASSERT_EQ(sizedLabels.size(), sizedTimes.size());
  const size_t screenPlaces = labels.size() / 2;
  int shared = 0;
  for (size_t i = 0; i < sizedLabels.size(); ++i) {
    for (size_t j = 0; j < screenPlaces; ++j) {
      if (labels[j] != sizedLabels[i]) continue;
      EXPECT_EQ(labels[screenPlaces + j], sizedTimes[i]) << sizedLabels[i];
      ++shared;
    }
  }
  EXPECT_GT(shared, 20);
  std::remove(log.c_str());
}

TEST(SizedVectors, AHandMadeMapIsFilledStrokedAndClippedToItsBox) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NONE", "LIGHT"}, 720, 360);
  // A square island 20 degrees across on 0 N 0 E, with its coast; data for the whole world.
  const float island[] = {-10, -10, 10, -10, 10, 10, -10, 10};
  const VectorPath islandPath[] = {{0, 4}};
  const float coast[] = {-10, -10, 10, -10, 10, 10, -10, 10, -10, -10};
  const VectorPath coastPath[] = {{0, 5}};
  MapVectors v{};
  v.present = true;
  v.west = -180, v.east = 180, v.south = -90, v.north = 90;
  v.layers[kVectorLand] = {island, 4, islandPath, 1};
  v.layers[kVectorCoast] = {coast, 5, coastPath, 1};
  SizedPicture picture;
  BuildSizedPicture(720, 360, v, picture);
  picture.pixels.resize(720 * 360);
  VectorRender(picture.drawing, picture.pixels.data());
  const uint32_t* pal = picture.drawing.palette;
  auto at = [&](double lat, double lon) { return picture.pixels[size_t((90 - lat) * 2) * 720 + size_t((lon + 180) * 2)]; };
  EXPECT_EQ(at(0.2, 0.2), pal[2 | 8]);    // land, lit
  EXPECT_EQ(at(0.2, 40.2), pal[1 | 8]);   // ocean
  // The coast line, a pixel wide on the island's north edge, tints the row under it.
  EXPECT_NE(at(10, 0.2), pal[2 | 8]);
  EXPECT_NE(at(10, 0.2), pal[1 | 8]);
  PlatformStop();
}

// The largest difference of a channel between two pictures.
int LargestDifference(const PictureBuffer<uint32_t>& a, const PictureBuffer<uint32_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift <= 16; shift += 8)
      most = std::max(most, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
  return most;
}

TEST(SizedVectors, ATimeLapseKeepsTheMapOnlyWhileItStaysTheSame) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NONE", "TWILIGHT", "MOON"}, 720, 360);
  const float island[] = {-10, -10, 10, -10, 10, 10, -10, 10};
  const VectorPath islandPath[] = {{0, 4}};
  MapVectors v{};
  v.present = true;
  v.west = -180, v.east = 180, v.south = -90, v.north = 90;
  v.layers[kVectorLand] = {island, 4, islandPath, 1};
  v.layers[kVectorCoast] = {island, 4, islandPath, 1};
  // Each picture painted whole, then as a time-lapse picture; the second
  // time-lapse picture has another land colour, so the kept map is no good.
  SizedPicture picture;
  PictureBuffer<uint32_t> whole(720 * 360), lapse(720 * 360);
  for (uint32_t land : {0x00AA00u, 0x123456u}) {
    BuildSizedPicture(720, 360, v, picture);
    picture.drawing.palette[2 | 8] = land;
    VectorRender(picture.drawing, whole.data());
    BuildSizedPicture(720, 360, v, picture);
    picture.drawing.palette[2 | 8] = land;
    picture.drawing.keepMap = 1;
    VectorRender(picture.drawing, lapse.data());
    EXPECT_LE(LargestDifference(whole, lapse), 2) << std::hex << land;
  }
  PlatformStop();
}

// Whether (x, y) is inside the rings by the even-odd rule, and its distance
// from their edges (points as x, y pairs, each ring closed implicitly).
bool InsideEvenOdd(const std::vector<std::vector<double>>& rings, double x, double y, double& distance) {
  bool inside = false;
  distance = 1e300;
  for (const std::vector<double>& r : rings) {
    const size_t n = r.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const double ax = r[2 * i], ay = r[2 * i + 1], bx = r[2 * ((i + 1) % n)], by = r[2 * ((i + 1) % n) + 1];
      if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      distance = std::min(distance, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
  }
  return inside;
}

// The RGB pixels of a PNG file, or none.
std::vector<uint32_t> ReadRgbPng(const std::string& path, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  if (image.width != png_uint_32(width) || image.height != png_uint_32(height)) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return pixels;
}

TEST(SizedVectors, OutlinesAcrossTheBandsFillByTheirRuleAndThePngReadsBack) {
  OnePass(UnixSeconds(2027, 3, 20, 12, 0), {"NOCITY", "NOMARK", "NONE", "LIGHT"}, 720, 360);
  // An arrow from 80 S to 80 N across every band, and a square ring with a
  // square hole (even-odd): cut to each band's rows, they must still fill
  // exactly their insides.
  const float land[] = {-100, -80, -60, -80, -80, 0, -60, 80, -100, 80, -120, 0,
                        20,   -60, 100, -60, 100, 60, 20, 60,
                        40,   -30, 80,  -30, 80,  30, 40, 30};
  const VectorPath landPaths[] = {{0, 6}, {6, 4}, {10, 4}};
  MapVectors v{};
  v.present = true;
  v.west = -180, v.east = 180, v.south = -90, v.north = 90;
  v.layers[kVectorLand] = {land, 14, landPaths, 3};
  std::vector<std::vector<double>> rings;
  for (const VectorPath& p : landPaths) {
    std::vector<double> ring;
    for (int i = 0; i < p.count; ++i) {
      ring.push_back((land[2 * (p.first + i)] + 180) * 2);  // picture pixels: two a degree
      ring.push_back((90 - land[2 * (p.first + i) + 1]) * 2);
    }
    rings.push_back(ring);
  }
  const std::string path = testing::TempDir() + "dg_sized_readback.png";
  platformOptions.snapshotPath = path;  // a PNG: the bands are deflated as they are painted
  SizedPicture picture;
  BuildSizedPicture(720, 360, v, picture);
  picture.pixels.resize(720 * 360);
  VectorRender(picture.drawing, picture.pixels.data());
  const uint32_t* pal = picture.drawing.palette;
  int wrong = 0, checked = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 720; ++x) {
      double distance;
      const bool inside = InsideEvenOdd(rings, x + 0.5, y + 0.5, distance);
      if (distance < 1.5) continue;  // an edge's anti-aliased pixels
      ++checked;
      if (picture.pixels[size_t(y) * 720 + size_t(x)] != pal[(inside ? 2 : 1) | 8]) ++wrong;
    }
  EXPECT_GT(checked, 200000);
  EXPECT_EQ(wrong, 0);
  // Written from the bands deflated while painting, then deflated again:
  // both files read back pixel for pixel.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(WriteRgbPicture(path, picture.pixels.data(), 720, 360));
    const std::vector<uint32_t> back = ReadRgbPng(path, 720, 360);
    ASSERT_EQ(back.size(), picture.pixels.size()) << "pass " << pass;
    EXPECT_TRUE(std::equal(back.begin(), back.end(), picture.pixels.begin())) << "pass " << pass;
  }
  std::filesystem::remove(path);
  PlatformStop();
}

}  // namespace
