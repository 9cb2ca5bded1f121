// Files: bare names looked up in the current folder, then the user's folder,
// then the data folder, case ignored; text lines, 128-byte records, directory
// search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

bool HasSeparator(std::string_view name) {
  return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos;
}

// "*" matches any run of characters, "?" any one; case ignored.
bool MatchPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      p++;
      n++;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

// The regular files of a folder whose names match the pattern, sorted.
std::vector<std::string> MatchingFiles(const fs::path& folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (MatchPattern(pattern, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folders looked in, in order: the current folder, the user's folder
// (when it exists), then the data folder.
std::vector<fs::path> LookupFolders() {
  std::vector<fs::path> folders{fs::path(".")};
  const std::string user = UserConfigFolder();
  std::error_code userError;
  if (!user.empty() && fs::is_directory(user, userError)) folders.push_back(fs::path(user));
  folders.push_back(fs::path(DataFolder()));
  return folders;
}

// Files served from memory ahead of every folder (tests and fuzzing).
struct MemoryFile {
  std::string upperName;
  std::vector<uint8_t> bytes;
};
std::vector<MemoryFile> memoryFiles;

}  // namespace

std::string DataFolder() {
  std::string data = platformOptions.dataDir;
  if (data.empty())
    if (const char* env = std::getenv("DAYGLOBE_DATA")) data = env;
  if (data.empty()) {
    // An installed program (PREFIX/bin/dayglobe) takes PREFIX/share/dayglobe,
    // wherever the prefix was moved; a build takes the source's data folder.
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path installed = program.parent_path().parent_path() / "share" / "dayglobe";
    if (!ec && program.parent_path().filename() == "bin" && fs::is_directory(installed, ec)) data = installed;
    else if (fs::is_directory(DG_SOURCE_DATA_DIR, ec)) data = DG_SOURCE_DATA_DIR;
    else data = DG_INSTALL_DATA_DIR;
  }
  return data;
}

namespace {

// The entries of a folder as last listed. A start-up looks up several names
// in the same folders, and listing a large current folder took a millisecond.
struct FolderListing {
  std::string folder;              // the folder as looked in
  dev_t device = 0;                // the folder's device and inode when listed
  ino_t inode = 0;
  timespec changed{};              // its modification time when listed
  bool settled = false;            // it had not changed for kSettledSeconds then
  std::vector<std::string> names;  // its entries, sorted
};
std::vector<FolderListing> folderListings;

// A listing is used again only when the folder had been left alone this long
// before it was made: a change within the same tick of the file system's
// clock leaves the modification time as it was.
constexpr time_t kSettledSeconds = 2;

// The sorted entries of folder, listed again only when it has changed; empty
// when it cannot be read.
const std::vector<std::string>& FolderEntries(const fs::path& folder) {
  static const std::vector<std::string> none;
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return none;
  auto listing = std::find_if(folderListings.begin(), folderListings.end(),
                              [&](const FolderListing& l) { return l.folder == folder.native(); });
  if (listing != folderListings.end() && listing->settled && listing->device == info.st_dev &&
      listing->inode == info.st_ino && listing->changed.tv_sec == info.st_mtim.tv_sec &&
      listing->changed.tv_nsec == info.st_mtim.tv_nsec)
    return listing->names;
  if (listing == folderListings.end()) listing = folderListings.insert(folderListings.end(), FolderListing{});
  listing->folder = folder.native();
  listing->device = info.st_dev;
  listing->inode = info.st_ino;
  listing->changed = info.st_mtim;
  listing->settled = std::time(nullptr) - info.st_mtim.tv_sec >= kSettledSeconds;
  listing->names.clear();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    listing->names.push_back(it->path().filename().string());
  std::sort(listing->names.begin(), listing->names.end());
  return listing->names;
}

// The name as it is spelt in the folder (exact spelling first), or empty.
std::string FindInFolder(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  if (fs::is_regular_file(folder / fs::path(name), ec)) return std::string(name);
  const std::string upper = UpperCase(name);
  for (const std::string& candidate : FolderEntries(folder))
    if (UpperCase(candidate) == upper && fs::is_regular_file(folder / candidate, ec)) return candidate;
  return {};
}

// Files up to this size are read whole at the open, with one read; larger
// ones are read as they are needed, so that a huge file costs no memory.
constexpr size_t kWholeFileLimit = 256 * 1024;

// Opens a looked-up file for reading as it is needed.
bool OpenStream(DataFile& file, std::string_view name) {
  CloseFile(file);
  for (const MemoryFile& m : memoryFiles)
    if (m.upperName == UpperCase(name)) {
      file.bytes = m.bytes;
      file.open = true;
      return true;
    }
  const std::string path = ResolveDataFile(name);
  if (path.empty()) return false;
  if (ReadRegularFile(AT_FDCWD, path, kWholeFileLimit, file.bytes)) {
    file.open = true;
    return true;
  }
  file.stream = std::fopen(path.c_str(), "rb");
  file.open = file.stream != nullptr;
  return file.open;
}

}  // namespace

bool ReadWholeFile(std::string_view name, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  for (const MemoryFile& m : memoryFiles)
    if (m.upperName == UpperCase(name)) {
      if (m.bytes.size() > limit) return false;
      bytes = m.bytes;
      return true;
    }
  const std::string path = ResolveDataFile(name);
  return !path.empty() && ReadRegularFile(AT_FDCWD, path, limit, bytes);
}

bool ReadRegularFile(int dirFd, const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const int fd = openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= limit;
  if (ok) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(ok ? done : 0);
  }
  close(fd);
  return ok;
}

std::string UserConfigFolder() {
  // An unset, empty or relative XDG_CONFIG_HOME is ignored, as the base
  // directory rules say; then ~/.config.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / kUserFolderName).string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (fs::path(home) / ".config" / kUserFolderName).string();
  return {};
}

void SetMemoryFile(std::string_view name, const uint8_t* data, size_t size) {
  const std::string upper = UpperCase(name);
  for (MemoryFile& m : memoryFiles)
    if (m.upperName == upper) {
      m.bytes.assign(data, data + size);
      return;
    }
  memoryFiles.push_back(MemoryFile{upper, std::vector<uint8_t>(data, data + size)});
}

void ClearMemoryFiles() { memoryFiles.clear(); }

bool CheckDataFolder(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  error = fs::exists(folder, ec) ? "--data " + folder + " is a file, not a folder"
                                 : "--data " + folder + ": no such folder";
  return false;
}

std::string ResolveDataFile(std::string_view name) {
  if (name.empty() || HasSeparator(name) || name == "." || name == "..") return {};
  for (const fs::path& folder : LookupFolders()) {
    std::string found = FindInFolder(folder, name);
    if (!found.empty()) return (folder / found).string();
  }
  return {};
}

DataFile::DataFile(DataFile&& other) noexcept
    : stream(other.stream), bytes(std::move(other.bytes)), position(other.position), open(other.open) {
  other.stream = nullptr;
  other.open = false;
}

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  if (this != &other) {
    if (stream) std::fclose(stream);
    stream = other.stream;
    bytes = std::move(other.bytes);
    position = other.position;
    open = other.open;
    other.stream = nullptr;
    other.open = false;
  }
  return *this;
}

DataFile::~DataFile() {
  if (stream) std::fclose(stream);
}

bool OpenTextFile(DataFile& file, std::string_view name) { return OpenStream(file, name); }

bool ReadTextLine(DataFile& file, std::string& line, size_t maxChars) {
  line.clear();
  if (!file.open) return false;
  // One character more than kept, so that a CR ending a line that fits is
  // recognised; the rest of a longer line is read past, never held.
  bool whole = true;
  if (!file.stream) {
    if (file.position >= file.bytes.size()) return false;
    const char* begin = reinterpret_cast<const char*>(file.bytes.data()) + file.position;
    const size_t left = file.bytes.size() - file.position;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
    const size_t length = newline ? size_t(newline - begin) : left;
    file.position += newline ? length + 1 : length;
    whole = length <= maxChars + 1;
    line.assign(begin, std::min(length, maxChars + 1));
  } else {
    int c = getc_unlocked(file.stream);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(file.stream)) {
      if (line.size() <= maxChars) line.push_back(char(c));
      else whole = false;
    }
  }
  if (whole && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxChars) line.resize(maxChars);
  return true;
}

bool AtEndOfFile(const DataFile& file) {
  if (!file.open) return true;
  if (!file.stream) return file.position >= file.bytes.size();
  const int c = getc_unlocked(file.stream);
  if (c == EOF) return true;
  ungetc(c, file.stream);
  return false;
}

bool OpenRecordFile(DataFile& file, std::string_view name) { return OpenStream(file, name); }

void ReadRecords(DataFile& file, uint8_t* destination, int count) {
  if (count <= 0) return;
  const size_t size = size_t(count) * kRecordSize;
  if (!file.open) RunError(103);
  if (file.stream) {
    if (std::fread(destination, 1, size, file.stream) != size) RunError(100);
    return;
  }
  if (file.position > file.bytes.size() || file.bytes.size() - file.position < size) RunError(100);
  std::copy_n(file.bytes.begin() + long(file.position), size, destination);
  file.position += size;
}

void SeekRecord(DataFile& file, long record) {
  if (!file.open) RunError(103);
  if (file.stream) {
    // Before the start: past the end instead, so that the next read fails.
    const bool placed = record >= 0 && record <= RecordCount(file)
                            ? fseeko(file.stream, off_t(record) * kRecordSize, SEEK_SET) == 0
                            : fseeko(file.stream, 0, SEEK_END) == 0;
    if (!placed) RunError(100);
    return;
  }
  file.position = record < 0 ? file.bytes.size() + 1 : size_t(record) * kRecordSize;
}

long RecordCount(const DataFile& file) {
  if (!file.stream) return long(file.bytes.size() / kRecordSize);
  struct stat info {};
  return fstat(fileno(file.stream), &info) == 0 ? long(info.st_size / kRecordSize) : 0;
}

void CloseFile(DataFile& file) { file = DataFile{}; }

std::vector<std::string> FindFiles(std::string_view pattern) {
  std::vector<std::string> names;
  if (pattern.empty() || HasSeparator(pattern)) return names;
  std::vector<std::string> seen;  // upper-case names already given
  for (const fs::path& folder : LookupFolders())
    for (std::string& name : MatchingFiles(folder, pattern)) {
      std::string key = UpperCase(name);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      names.push_back(std::move(name));
    }
  return names;
}
