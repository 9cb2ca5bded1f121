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
#include <mutex>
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

// ---------------------------------------------------------------------------
// Which files can serve as data files
// ---------------------------------------------------------------------------

// A data file larger than this is taken as missing: no place, configuration,
// map or font file comes near it, and reading a huge one would stall every
// full redraw.
constexpr off_t kMaxDataFileSize = off_t{64} << 20;
constexpr off_t kMegabyte = off_t{1} << 20;

// What a file that is not a regular file is, for the warning.
struct FileKind {
  mode_t type;       // S_IFDIR, S_IFIFO, ...
  const char* what;  // as the warning says it
};
constexpr FileKind kFileKinds[] = {
    {S_IFDIR, "a folder"}, {S_IFIFO, "a named pipe"}, {S_IFCHR, "a device"},
    {S_IFBLK, "a device"}, {S_IFSOCK, "a socket"},
};

// The reason for a file the system would not let us read.
std::string CannotRead(int error) { return std::string("it cannot be read: ") + std::strerror(error); }

// Why a file of this status cannot serve, or empty when it can: it must be
// a regular file of at most limit bytes.
std::string RefusalOf(const struct stat& info, off_t limit) {
  if (!S_ISREG(info.st_mode)) {
    const char* what = "no regular file";
    for (const FileKind& kind : kFileKinds)
      if ((info.st_mode & S_IFMT) == kind.type) what = kind.what;
    return std::string("it is ") + what + ", not a regular file";
  }
  if (info.st_size > limit) {
    if (limit >= kMegabyte) return "it is larger than " + std::to_string(limit / kMegabyte) + " MB";
    return "it is larger than " + std::to_string(limit) + " bytes";
  }
  return {};
}

// Why the file at path cannot serve as a data file, or empty when it can
// or nothing is there (absent). Opens nothing, so a device is never touched.
std::string RefusalAt(const fs::path& path, bool& absent) {
  absent = false;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && lstat(path.c_str(), &link) == 0) return "it is a link to a missing file";
    absent = error == ENOENT || error == ENOTDIR;
    return absent ? std::string() : CannotRead(error);
  }
  std::string why = RefusalOf(info, kMaxDataFileSize);
  if (why.empty() && faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) why = CannotRead(errno);
  return why;
}

// Paths already said to be ignored: each is said once in a run. Data files
// may be looked up beside the program's thread (vector data read ahead).
std::vector<std::string> refusalsSaid;
std::mutex refusalsLock;  // guards refusalsSaid

// A data file is taken as missing: says so once, with the reason.
void SayIgnored(const std::string& path, const std::string& why) {
  std::lock_guard<std::mutex> guard(refusalsLock);
  if (std::find(refusalsSaid.begin(), refusalsSaid.end(), path) != refusalsSaid.end()) return;
  refusalsSaid.push_back(path);
  ReportWarning("ignoring " + path + ": " + why);
}

// The file at path can serve as a data file; when it is there and cannot,
// says why (once) and it counts as missing.
bool UsableDataFile(const fs::path& path) {
  bool absent = false;
  const std::string why = RefusalAt(path, absent);
  if (!why.empty()) SayIgnored(path.string(), why);
  return why.empty() && !absent;
}

// The data files of a folder whose names match the pattern, sorted.
std::vector<std::string> MatchingFiles(const fs::path& folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (MatchPattern(pattern, name) && UsableDataFile(it->path())) names.push_back(name);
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
// Held while a data file is looked up: the listings are shared by every
// thread that looks one up (vector data is read ahead beside the program).
std::mutex lookupLock;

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

// The name as it is spelt in the folder (exact spelling first), or empty;
// a file that cannot serve (UsableDataFile) is passed over.
std::string FindInFolder(const fs::path& folder, std::string_view name) {
  if (UsableDataFile(folder / fs::path(name))) return std::string(name);
  const std::string upper = UpperCase(name);
  for (const std::string& candidate : FolderEntries(folder))
    if (candidate != name && UpperCase(candidate) == upper && UsableDataFile(folder / candidate)) return candidate;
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
  // Changed since it was found (or a read failed): missing after all.
  if (!file.open) SayIgnored(path, CannotRead(errno));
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

bool ReadRegularFile(int dirFd, const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                     std::string* why) {
  bytes.clear();
  std::string refusal;
  const int fd = openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) refusal = CannotRead(errno);
  } else {
    struct stat info {};
    refusal = fstat(fd, &info) != 0 ? CannotRead(errno)
                                    : RefusalOf(info, static_cast<off_t>(std::min<size_t>(limit, kMaxDataFileSize)));
    if (refusal.empty()) {
      bytes.resize(static_cast<size_t>(info.st_size));
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refusal = CannotRead(errno);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      bytes.resize(refusal.empty() ? done : 0);
    }
    close(fd);
  }
  if (why) *why = refusal;
  return fd >= 0 && refusal.empty();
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
  std::lock_guard<std::mutex> guard(lookupLock);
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
