// Files: bare names looked up in the current folder, then the user's folder,
// then the data folder, case ignored; text lines, 128-byte records, directory
// search.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/backend.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = char(std::toupper(uint8_t(c)));
  return u;
}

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
               (pattern[p] == '?' || std::toupper(uint8_t(pattern[p])) == std::toupper(uint8_t(name[n])))) {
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

// The name as it is spelt in the folder (exact spelling first), or empty.
std::string FindInFolder(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  if (fs::is_regular_file(folder / fs::path(name), ec)) return std::string(name);
  for (const std::string& candidate : MatchingFiles(folder, name))
    if (Upper(candidate) == Upper(name)) return candidate;
  return {};
}

bool ReadWholeFile(DataFile& file, std::string_view name) {
  file = DataFile{};
  const std::string path = ResolveDataFile(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  file.open = true;
  return true;
}

}  // namespace

std::string UserConfigFolder() {
  // An unset, empty or relative XDG_CONFIG_HOME is ignored, as the base
  // directory rules say; then ~/.config.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / kUserFolderName).string();
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return (fs::path(home) / ".config" / kUserFolderName).string();
  return {};
}

bool CheckDataFolder(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  error = fs::exists(folder, ec) ? "--data " + folder + " is a file, not a folder"
                                 : "--data " + folder + ": no such folder";
  return false;
}

bool CheckWritablePath(const std::string& path, std::string& reason) {
  if (path.empty()) return true;
  std::error_code ec;
  const fs::path file(path);
  if (fs::is_directory(file, ec)) {
    reason = "it is a folder";
    return false;
  }
  if (fs::exists(file, ec)) {
    if (access(path.c_str(), W_OK) == 0) return true;
    reason = std::strerror(errno);
    return false;
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) {
    reason = "no folder " + folder.string();
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  reason = std::strerror(errno);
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

bool OpenTextFile(DataFile& file, std::string_view name) { return ReadWholeFile(file, name); }

bool ReadTextLine(DataFile& file, std::string& line, size_t maxChars) {
  line.clear();
  if (!file.open || file.position >= file.bytes.size()) return false;
  const auto begin = file.bytes.begin() + long(file.position);
  const auto lf = std::find(begin, file.bytes.end(), uint8_t('\n'));
  auto end = lf;
  if (end != begin && end[-1] == '\r') --end;
  line.assign(begin, begin + std::min<long>(end - begin, long(maxChars)));
  file.position = size_t(lf - file.bytes.begin()) + (lf == file.bytes.end() ? 0 : 1);
  return true;
}

bool AtEndOfFile(const DataFile& file) { return !file.open || file.position >= file.bytes.size(); }

bool OpenRecordFile(DataFile& file, std::string_view name) { return ReadWholeFile(file, name); }

void ReadRecords(DataFile& file, uint8_t* destination, int count) {
  if (count <= 0) return;
  const size_t size = size_t(count) * kRecordSize;
  if (!file.open) RunError(103);
  if (file.position > file.bytes.size() || file.bytes.size() - file.position < size) RunError(100);
  std::copy_n(file.bytes.begin() + long(file.position), size, destination);
  file.position += size;
}

void SeekRecord(DataFile& file, long record) {
  if (!file.open) RunError(103);
  file.position = record < 0 ? file.bytes.size() + 1 : size_t(record) * kRecordSize;
}

long RecordCount(const DataFile& file) { return long(file.bytes.size() / kRecordSize); }

void CloseFile(DataFile& file) { file = DataFile{}; }

std::vector<std::string> FindFiles(std::string_view pattern) {
  std::vector<std::string> names;
  if (pattern.empty() || HasSeparator(pattern)) return names;
  std::vector<std::string> seen;  // upper-case names already given
  for (const fs::path& folder : LookupFolders())
    for (std::string& name : MatchingFiles(folder, pattern)) {
      std::string key = Upper(name);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      names.push_back(std::move(name));
    }
  return names;
}
