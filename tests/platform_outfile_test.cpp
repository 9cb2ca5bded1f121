// Output files: a file is replaced whole through a hidden temporary file
// beside it, or left as it was; links, devices, failures and breaks; outputs
// that would write one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

class OutputFiles : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(testing::TempDir()) / ("dg_outfile_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string At(const std::string& name) const { return (root / name).string(); }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(At(name), std::ios::binary) << text; }
  std::string Read(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The names in the folder (hidden ones too), sorted.
  std::vector<std::string> Names(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
};

TEST_F(OutputFiles, ReplaceTheTargetWholeKeepingItsPermissionsAndLeaveNothingElse) {
  Write("pic.png", std::string(100000, 'o'));
  chmod(At("pic.png").c_str(), 0640);
  int error = -1;
  ASSERT_TRUE(WriteWholeFile(At("pic.png"), "new", 3, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Read("pic.png"), "new");
  struct stat info {};
  ASSERT_EQ(stat(At("pic.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"pic.png", "sub"}));
  // A new file: made, with the usual permissions (umask applied, not 0600).
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteWholeFile(At("sub/new.gif"), "GIF", 3, error));
  umask(mask);
  ASSERT_EQ(stat(At("sub/new.gif").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(OutputFiles, WriteIntoAHiddenFileBesideTheTargetThatKeepsTheExtension) {
  const std::string longName = std::string(250, 'n') + ".png";  // the temporary name is cut to fit
  struct Case {
    std::string target;     // under root
    std::string extension;  // what the temporary file's name ends with
  } cases[] = {{"sub/day.png", ".png"}, {"day.b.GIF", ".GIF"}, {"noextension", ""}, {longName, ".png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 20));
    Write(c.target, "old");
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile(file, At(c.target)));
    const fs::path temporary(file.temporary);
    EXPECT_EQ(temporary.parent_path(), fs::path(At(c.target)).parent_path());
    const std::string name = temporary.filename().string();
    EXPECT_EQ(name[0], '.');
    EXPECT_LE(name.size(), size_t(NAME_MAX));
    if (c.target != longName) {
      EXPECT_TRUE(name.starts_with("." + fs::path(c.target).filename().string() + "."));
    }
    // ... then a dot, six random characters and the extension.
    ASSERT_GT(name.size(), c.extension.size() + 7);
    EXPECT_TRUE(name.ends_with(c.extension)) << name;
    EXPECT_EQ(name[name.size() - c.extension.size() - 7], '.') << name;
    ASSERT_TRUE(WriteOutputFile(file, "new", 3));
    EXPECT_EQ(Read(c.target), "old");  // the target is untouched until the commit
    if (c.target == "sub/day.png") {
      AbortOutputFile(file);
      EXPECT_FALSE(fs::exists(temporary));
      EXPECT_EQ(Read(c.target), "old");
    } else {
      ASSERT_TRUE(CommitOutputFile(file));
      EXPECT_FALSE(fs::exists(temporary));
      EXPECT_EQ(Read(c.target), "new");
    }
  }
  // Writes gathered and passed on in bulk come out whole and in order.
  std::string big;
  for (int i = 0; i < 40000; i++) big += std::to_string(i);
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(file, At("big")));
  for (size_t at = 0; at < big.size(); at += 1000) ASSERT_TRUE(WriteOutputFile(file, big.data() + at, std::min<size_t>(1000, big.size() - at)));
  ASSERT_TRUE(WriteOutputFile(file, big.data(), big.size()));
  ASSERT_TRUE(CommitOutputFile(file));
  EXPECT_EQ(Read("big"), big + big);
}

TEST_F(OutputFiles, AFailureOrABreakLeavesTheOldTargetAndNoTemporaryFile) {
  // The rename fails: the target became a folder with a file in it meanwhile.
  Write("pic.png", "old");
  {
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile(file, At("pic.png")));
    ASSERT_TRUE(WriteOutputFile(file, "new", 3));
    fs::remove(At("pic.png"));
    fs::create_directories(At("pic.png/inside"));
    EXPECT_FALSE(CommitOutputFile(file));
    EXPECT_NE(file.error, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"pic.png", "sub"}));
    fs::remove_all(At("pic.png"));
  }
  // A file going out of scope uncommitted (an exception on the way) is given up.
  Write("pic.png", "old");
  {
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile(file, At("pic.png")));
    ASSERT_TRUE(WriteOutputFile(file, "new", 3));
  }
  EXPECT_EQ(Read("pic.png"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"pic.png", "sub"}));
  // Ctrl-C during the write: the file is given up and the break taken.
  {
    OutputFile file;
    ASSERT_TRUE(OpenOutputFile(file, At("pic.png")));
    ASSERT_TRUE(WriteOutputFile(file, "new", 3));
    plat.userBreak = 1;
    try {
      CommitOutputFile(file);
      ADD_FAILURE() << "no break taken";
    } catch (const RunErrorException& e) {
      EXPECT_EQ(e.code, 255);
    }
    plat.userBreak = 0;
  }
  EXPECT_EQ(Read("pic.png"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"pic.png", "sub"}));
  // No folder: nothing made, the reason given.
  int error = 0;
  EXPECT_FALSE(WriteWholeFile(At("none/pic.png"), "x", 1, error));
  EXPECT_EQ(error, ENOENT);
}

TEST_F(OutputFiles, ALinkIsFollowedAndADeviceWrittenInPlace) {
  Write("sub/real.png", "old");
  fs::create_symlink("sub/real.png", root / "link.png");
  int error = 0;
  ASSERT_TRUE(WriteWholeFile(At("link.png"), "new", 3, error));
  EXPECT_TRUE(fs::is_symlink(root / "link.png"));
  EXPECT_EQ(Read("sub/real.png"), "new");
  EXPECT_EQ(Names("sub"), (std::vector<std::string>{"real.png"}));

  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(file, "/dev/null"));
  EXPECT_TRUE(file.temporary.empty());
  ASSERT_TRUE(WriteOutputFile(file, "x", 1));
  EXPECT_TRUE(CommitOutputFile(file));
  EXPECT_FALSE(WriteWholeFile("/dev/full", "x", 1, error));
  EXPECT_EQ(error, ENOSPC);
}

TEST_F(OutputFiles, OutputsOnOneFileAreFound) {
  Write("held.png", "x");
  fs::create_symlink("held.png", root / "link.log");
  fs::create_hard_link(root / "held.png", root / "hard.log");
  fs::create_symlink("sub", root / "subLink");
  struct Case {
    std::string log, snapshot;  // under root, but for devices
    int frames;                 // a time-lapse of this many pictures, 0 for one snapshot
    bool distinct;
  } cases[] = {
      {"a.png", "a.png", 0, false},
      {"sub/../a.png", "a.png", 0, false},
      {"subLink/a.png", "sub/a.png", 0, false},
      {"link.log", "held.png", 0, false},
      {"hard.log", "held.png", 0, false},
      {"a.log", "a.png", 0, true},
      {"f002.png", "f%03d.png", 3, false},
      {"subLink/f3.png", "sub/f%d.png", 3, false},
      {"f004.png", "f%03d.png", 3, true},    // past the last picture
      {"f2.png", "f%03d.png", 3, true},      // not the name the pattern gives
      {"f0.png", "f%d.png", 3, true},        // pictures count from 1
      {"f%03d.png", "f%03d.png", 0, false},  // one snapshot: the name is a plain name
      {"day.gif", "day.gif", 5, false},
      {"d2/pic.png", "d%d/pic.png", 3, false},  // the number names a folder
      {"d4/pic.png", "d%d/pic.png", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + " " + c.snapshot);
    PlatformOptions options;
    options.logPath = At(c.log);
    options.snapshotPath = At(c.snapshot);
    options.frames = c.frames;
    std::string error;
    EXPECT_EQ(OutputsDistinct(options, error), c.distinct);
    EXPECT_EQ(error.empty(), c.distinct) << error;
  }
  // Devices clash with nothing.
  PlatformOptions options;
  std::string error;
  options.logPath = options.snapshotPath = "/dev/null";
  options.frames = 0;
  EXPECT_TRUE(OutputsDistinct(options, error));
}

}  // namespace
