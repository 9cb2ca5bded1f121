// File lookup (current folder, then data folder, case ignored, no paths),
// text lines, records, directory search, memory and PNG snapshots.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

// A current folder and a data folder with a few files in a fresh temp folder.
class Folders : public testing::Test {
 protected:
  // Gives each test the same fresh tree. The folder name carries the process id, so test programs
  // running at once stay apart, and a tree left by a run that was cut short is removed first.
  void SetUp() override {
    root = fs::path(testing::TempDir()) / ("dg_files_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "here");
    fs::create_directories(root / "data");
    // The old folder is noted before the change, because TearDown has to leave the tree before it
    // can remove it.
    old = fs::current_path();
    fs::current_path(root / "here");
    // The options are one global shared by all tests, so they are reset before the data folder is
    // set.
    platformOptions = PlatformOptions{};
    platformOptions.dataDir = (root / "data").string();
    // The same names recur in different folders, in different case and with different text, so a
    // test can tell from path or content which folder answered.
    Write("here/map7.ega", "current");
    Write("data/MAP7.EGA", "data");
    Write("data/Map8.EGA", "eight");
    // Mixes CR LF, bare LF, a doubled CR, an empty line and a last line without an end;
    // TextLinesEndInCrLfOrLfAndAreCut repeats this text for its large file.
    Write("data/notes.txt", "abc\r\nlong line here\nfour\r\nfive\r\r\n\nlast");
    Write("data/rec.bin", std::string(300, 'r'));
    fs::create_directories(root / "data" / "MAP9.EGA");  // a folder is no file
    fs::create_directories(root / "user" / "dayglobe");
    Write("user/dayglobe/map8.ega", "user");
    Write("user/dayglobe/Map10.EGA", "ten");
    // Points the user folder into the tree, so files in the real home of whoever runs the tests
    // cannot change the results.
    setenv("XDG_CONFIG_HOME", (root / "user").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::current_path(old);
    fs::remove_all(root);
  }
  // Binary mode keeps the CR LF pairs as given. The stream is a temporary that closes at the end
  // of the statement, so the file is complete on return. The parent folder must exist already, and
  // a file of that name is overwritten.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root / name, std::ios::binary) << text;
  }
  fs::path root, old;
};

// Turns a run error into its code so that a test can compare numbers; 0 means the action threw
// nothing. Being a plain function pointer, action accepts lambdas without captures, which is why
// the file is passed in.
int RunErrorOf(void (*action)(DataFile&), DataFile& file) {
  try {
    action(file);
  } catch (const RunErrorException& e) {
    return e.code;
  }
  return 0;
}

}  // namespace

TEST_F(Folders, CurrentFolderFirstCaseIgnoredAndNoPaths) {
  EXPECT_EQ(ResolveDataFile("MAP7.EGA"), "./map7.ega");
  EXPECT_EQ(ResolveDataFile("Map7.EGA"), "./map7.ega");
  // The user folder comes between the current and the data folder: both it and data hold a map8,
  // and the user's wins. The path returned has the spelling found on disk, not the one asked for.
  EXPECT_EQ(ResolveDataFile("map8.ega"), (root / "user" / "dayglobe" / "map8.ega").string());
  EXPECT_EQ(ResolveDataFile("notes.TXT"), (root / "data" / "notes.txt").string());
  // Refused are the empty name, both kinds of slash, an absolute path to a file that may well
  // exist, a folder and an unknown name. The result is an empty string, not an exception.
  for (const char* refused : {"", "../data/Map8.EGA", "data\\Map8.EGA", "/etc/passwd", "MAP9.EGA",
                              "missing.dat", ".."})
    EXPECT_EQ(ResolveDataFile(refused), "") << refused;
  DataFile file;
  EXPECT_FALSE(OpenTextFile(file, "here/map7.ega"));
  ASSERT_TRUE(OpenTextFile(file, "MAP7.ega"));
  std::string line;
  ASSERT_TRUE(ReadTextLine(file, line, 80));
  EXPECT_EQ(line, "current");
}

// A kept listing has to be dropped when its folder's time moves. Setting the times an hour back
// lets the later writes and removals show as a newer time.
TEST_F(Folders, AFolderListedBeforeIsListedAgainWhenItChanges) {
  // Folders left alone for an hour: their listings are kept between look-ups.
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(root / "here", hourAgo);
  fs::last_write_time(root / "data", hourAgo);
  EXPECT_EQ(ResolveDataFile("MAP7.EGA"), "./map7.ega");
  EXPECT_EQ(ResolveDataFile("NOTES.txt"), (root / "data" / "notes.txt").string());
  Write("here/Notes.TXT", "here");
  EXPECT_EQ(ResolveDataFile("NOTES.txt"), "./Notes.TXT");
  // Removing the file changes the folder's time as well, so the look-up falls through to the copy
  // in data.
  fs::remove(root / "here" / "map7.ega");
  EXPECT_EQ(ResolveDataFile("map7.ega"), (root / "data" / "MAP7.EGA").string());
  // An entry that turns into a folder is no file, though the folder's time stays.
  fs::last_write_time(root / "here", hourAgo);
  EXPECT_EQ(ResolveDataFile("notes.txt"), "./Notes.TXT");
  fs::remove(root / "here" / "Notes.TXT");
  fs::create_directory(root / "here" / "Notes.TXT");
  // Puts back the very time the folder had at the last look-up, so the time cannot reveal the
  // change; the entry itself must be checked again to see that it is now a folder.
  fs::last_write_time(root / "here", hourAgo);
  EXPECT_EQ(ResolveDataFile("notes.txt"), (root / "data" / "notes.txt").string());
}

TEST_F(Folders, FindFilesSearchesEveryFolderEarlierWins) {
  // Results come folder by folder (current, user, data) and by name within one, so map7.ega stands
  // before Map10.EGA. The data folder's MAP7.EGA and Map8.EGA are hidden by earlier names that
  // differ only in case, and the folder MAP9.EGA is left out.
  EXPECT_EQ(FindFiles("MAP*.EGA"), (std::vector<std::string>{"map7.ega", "Map10.EGA", "map8.ega"}));
  EXPECT_EQ(FindFiles("*"), (std::vector<std::string>{"map7.ega", "Map10.EGA", "map8.ega", "notes.txt", "rec.bin"}));
  EXPECT_EQ(FindFiles("*.TXT"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_TRUE(FindFiles("../*").empty());
}

// A file that cannot serve is taken as missing: the look-up goes on to the
// next folder, and a warning names it and says why, once in a run.
TEST_F(Folders, FilesThatCannotServeAreTakenAsMissing) {
  const fs::path here = root / "here";
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
  // look-up that simply opened it would hang the test.
  ASSERT_EQ(mkfifo((here / "notes.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", here / "REC.BIN");
  fs::create_symlink(here / "nowhere", here / "gone.dat");
  Write("here/Map8.EGA", "");
  // One byte over the limit: 64 << 20 is 67108864, and this file has 67108865. Together with
  // edge.dat it pins the limit to the byte.
  fs::resize_file(here / "Map8.EGA", (uintmax_t{64} << 20) + 1);  // sparse: no disk taken
  Write("here/edge.dat", "");
  fs::resize_file(here / "edge.dat", uintmax_t{64} << 20);  // the largest a data file may be
  Write("here/secret.dat", "no");
  fs::permissions(here / "secret.dat", fs::perms::none);
  const bool superuser = geteuid() == 0;  // reads every file whatever its permissions
  struct Case {
    const char* name;
    std::string found;  // what the look-up gives
    const char* said;   // the reason on standard error, or "" for none
  } cases[] = {
      {"notes.txt", (root / "data" / "notes.txt").string(), "./notes.txt: it is a named pipe, not a regular file"},
      {"rec.bin", (root / "data" / "rec.bin").string(), "./REC.BIN: it is a device, not a regular file"},
      {"map8.ega", (root / "user" / "dayglobe" / "map8.ega").string(), "./Map8.EGA: it is larger than 64 MB"},
      {"MAP9.EGA", "", "/MAP9.EGA: it is a folder, not a regular file"},
      {"gone.dat", "", "./gone.dat: it is a link to a missing file"},
      {"edge.dat", "./edge.dat", ""},
      {"secret.dat", superuser ? "./secret.dat" : "", superuser ? "" : "./secret.dat: it cannot be read: Permission denied"},
  };
  // Both the look-up and the open go through the same name while standard error is captured, so a
  // warning repeated by the second of them would be noticed.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ResolveDataFile(c.name), c.found) << c.name;
    DataFile file;
    EXPECT_EQ(OpenTextFile(file, c.name), !c.found.empty()) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    if (*c.said == 0) {
      EXPECT_EQ(said, "") << c.name;
      continue;
    }
    EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
    // rfind gives the last place where the prefix occurs. Position 0 therefore proves both that
    // the output starts with it and that there is no second warning after it.
    EXPECT_EQ(said.rfind("dayglobe: ignoring "), 0u) << c.name << ": once, not at every look-up: " << said;
  }
  testing::internal::CaptureStderr();
  const std::vector<std::string> usable =
      superuser ? std::vector<std::string>{"edge.dat", "secret.dat"} : std::vector<std::string>{"edge.dat"};
  // gone.dat is dropped from the search just as from the look-up, and secret.dat too unless the
  // superuser runs the test.
  EXPECT_EQ(FindFiles("*.dat"), usable);
  EXPECT_EQ(FindFiles("notes.*"), (std::vector<std::string>{"notes.txt"}));  // the data folder's
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // each said already
}

TEST_F(Folders, UserFolderFromXdgConfigHomeElseHomeAndOnlyWhenAbsolute) {
  EXPECT_EQ(UserConfigFolder(), (root / "user" / "dayglobe").string());
  const char* home = std::getenv("HOME");
  // Copied into a string, because the setenv below may invalidate the pointer from getenv. After
  // that, home serves merely to tell whether the variable was set.
  const std::string savedHome = home ? home : "";
  setenv("HOME", (root / "home").c_str(), 1);
  // An empty and a relative value are both treated as not set, so the folder comes from HOME with
  // .config added.
  for (const char* xdg : {"", "relative/folder"}) {
    setenv("XDG_CONFIG_HOME", xdg, 1);
    EXPECT_EQ(UserConfigFolder(), (root / "home" / ".config" / "dayglobe").string()) << xdg;
  }
  // A user folder that does not exist is passed over.
  EXPECT_EQ(ResolveDataFile("map8.ega"), (root / "data" / "Map8.EGA").string());
  // With neither variable there is no user folder, which is reported as an empty string. HOME is
  // put back below; XDG_CONFIG_HOME needs no such care, as SetUp sets it anew.
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigFolder(), "");
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

// A pattern needs exactly one %d, either bare or with a zero and one width digit from 1 to 9. So
// %09d passes while %010d, %00d, %3d and %0d do not. The width is a minimum: %02d with frame 123
// gives 123.
TEST(TimeLapseNames, OneFrameFieldAndNoOtherPercent) {
  struct Case {
    const char* pattern;
    int frame;
    const char* name;  // "" = refused
  } cases[] = {
      {"day-%d.png", 7, "day-7.png"},       {"day-%03d.png", 7, "day-007.png"},
      {"%09d.png", 12, "000000012.png"},    {"d%02d.png", 123, "d123.png"},
      {"day.png", 1, ""},                   {"%d-%d.png", 1, ""},
      {"%s.png", 1, ""},                    {"%n%d.png", 1, ""},
      {"100%.png", 1, ""},                  {"%%d.png", 1, ""},
      {"%010d.png", 1, ""},                 {"%00d.png", 1, ""},
      {"%3d.png", 1, ""},                   {"%0d.png", 1, ""},
      {"day%", 1, ""},
  };
  for (const Case& c : cases) {
    // An empty expected name stands for refusal in both functions: the check says false and the
    // name builder returns an empty string.
    EXPECT_EQ(ValidFrameNamePattern(c.pattern), *c.name != 0) << c.pattern;
    EXPECT_EQ(FrameFileName(c.pattern, c.frame), c.name) << c.pattern;
  }
  EXPECT_TRUE(TimeLapseIsGif("Day.GIF"));
  EXPECT_FALSE(TimeLapseIsGif("gif"));
}

TEST_F(Folders, TextLinesEndInCrLfOrLfAndAreCut) {
  // A small file is read whole at the open, a large one as it is needed.
  const std::string text = "abc\r\nlong line here\nfour\r\nfive\r\r\n\nlast";
  // The 300 KB of dots make the file large and leave one more line after "last", which the
  // end-of-file check below relies on.
  Write("data/large.txt", text + "\n" + std::string(300 * 1024, '.'));
  // The limit is 4. "abc" plus its CR would just fit, so a CR left on would show. "long line here"
  // is cut to "long" and its rest dropped, so the next read gives "four" and not " lin".
  const std::vector<std::string> expected = {"abc", "long", "four", "five", "", "last"};
  for (const char* name : {"NOTES.TXT", "large.txt"}) {
    DataFile file;
    ASSERT_TRUE(OpenTextFile(file, name));
    std::string line;
    std::vector<std::string> lines;
    while (lines.size() < expected.size() && ReadTextLine(file, line, 4)) lines.push_back(line);
    EXPECT_EQ(lines, expected) << name;
    // After six lines the small file is used up, although its last line has no line end; the large
    // one still has its dots.
    EXPECT_EQ(AtEndOfFile(file), name == std::string("NOTES.TXT")) << name;
    CloseFile(file);
    EXPECT_FALSE(file.open);
  }
}

TEST_F(Folders, RecordReadsAndTheShortReadError) {
  DataFile file;
  ASSERT_TRUE(OpenRecordFile(file, "rec.bin"));
  EXPECT_EQ(RecordCount(file), 2);  // 300 bytes: two whole records
  uint8_t buffer[3 * kRecordSize] = {};
  ReadRecords(file, buffer, 2);
  // The buffer starts zeroed and byte 255 lies in the second record, so finding 'r' there shows
  // that more than the first was read.
  EXPECT_EQ(buffer[255], 'r');
  SeekRecord(file, 1);
  // From record 1 there is one whole record left and a part of another; asking for two ends in run
  // error 100.
  EXPECT_EQ(RunErrorOf([](DataFile& f) { uint8_t b[2 * kRecordSize]; ReadRecords(f, b, 2); }, file), 100);
  // Seeks again, so the next read does not depend on where the failed one left the position.
  SeekRecord(file, 1);
  EXPECT_EQ(RunErrorOf([](DataFile& f) { uint8_t b[kRecordSize]; ReadRecords(f, b, 1); }, file), 0);
  // Seeking past the end raises nothing by itself; the read that follows reports the error.
  SeekRecord(file, 5);
  EXPECT_EQ(RunErrorOf([](DataFile& f) { uint8_t b[kRecordSize]; ReadRecords(f, b, 1); }, file), 100);
}

TEST(Memory, ReservationsBeyondTheFreeFigureEndWith203) {
  ResetPlatformState();
  EXPECT_EQ(FreeMemory(), kDefaultFreeMemory);
  SetFreeMemory(1000);
  ReserveMemory(600);
  EXPECT_EQ(FreeMemory(), 400u);
  try {
    // 400 are free, so 401 is one too many. The failed call must take nothing: releasing the first
    // 600 brings the figure back to exactly 1000.
    ReserveMemory(401);
    FAIL();
  } catch (const RunErrorException& e) {
    EXPECT_EQ(e.code, 203);
  }
  ReleaseMemory(600);
  EXPECT_EQ(FreeMemory(), 1000u);
}

TEST(Snapshot, WritesAnIndexedPngThatReadsBackThroughThePalette) {
  const int w = 5, h = 2;  // odd width: the last half byte of a row
  const uint8_t indices[w * h] = {0, 1, 2, 3, 15, 15, 14, 13, 12, 4};
  uint32_t palette[16];
  // Entry i has red 16 * i, green 0 and blue 16 * i + 1; entry 3 is 0x300031. All entries differ,
  // and red and blue differ within each, so swapped channels or wrong indices show up.
  for (int i = 0; i < 16; i++) palette[i] = uint32_t(i * 0x100000 + i * 0x10 + 1);
  const std::string path = testing::TempDir() + "dg_snapshot_test.png";
  // Written over a longer file: nothing of it may be left after the picture.
  std::FILE* old = std::fopen(path.c_str(), "wb");
  ASSERT_NE(old, nullptr);
  const std::vector<char> junk(100000, 'j');
  std::fwrite(junk.data(), 1, junk.size(), old);
  std::fclose(old);
  ASSERT_TRUE(WritePng(path, indices, w, h, palette));
  std::ifstream written(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // The length 12 is given because the text begins with zero bytes, at which a plain C string
  // would end. These bytes are the closing chunk of a PNG: length, type and checksum.
  const std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  ASSERT_GE(bytes.size(), iend.size());
  EXPECT_EQ(bytes.substr(bytes.size() - iend.size()), iend);
  png_image image{};
  // libpng's simplified reader wants the structure zeroed and the version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, png_uint_32(w));
  EXPECT_EQ(image.height, png_uint_32(h));
  // Set between the two read calls, this makes libpng turn palette indices into three bytes per
  // pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Rows are packed without padding, so pixel i starts at byte 3 * i. Pixel 7, the third of the
  // second row, has index 13 and must read D0 00 D1.
  for (int i = 0; i < w * h; i++) {
    const uint32_t c = palette[indices[i]];
    EXPECT_EQ(rgb[size_t(i) * 3], uint8_t(c >> 16)) << i;
    EXPECT_EQ(rgb[size_t(i) * 3 + 1], uint8_t(c >> 8)) << i;
    EXPECT_EQ(rgb[size_t(i) * 3 + 2], uint8_t(c)) << i;
  }
  fs::remove(path);
  EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", indices, w, h, palette));
}
