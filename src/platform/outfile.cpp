// Output files: every picture the program writes goes to a hidden temporary
// file beside its target and is renamed over the target once it is complete
// and on disk, so the target is always the old file or the new one, whole.
// A signal that ends the process removes the temporary files first.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/backend.h"

namespace {

constexpr int kMaxPendingFiles = 4;          // temporary files open at once (a time-lapse GIF, a picture, room)
constexpr size_t kGatherBytes = 64 * 1024;   // small writes are gathered into system calls of this size
constexpr size_t kDirectBytes = 8 * 1024;    // writes of this size or more are passed on at once
constexpr int kNameTries = 100;              // random names tried before the folder is given up
constexpr size_t kRandomChars = 6;           // random characters in a temporary file's name
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The signals that end the process by default and so must not leave a temporary file behind.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = std::size(kEndingSignals);

// A temporary file that a signal ending the process removes.
struct PendingFile {
  volatile std::sig_atomic_t used;  // the slot holds the name of an open temporary file
  char path[PATH_MAX];              // that name
};

struct OutputState {
  PendingFile pending[kMaxPendingFiles];       // the temporary files open now
  int open = 0;                                // slots in use
  struct sigaction previous[kSignalCount];     // the signals' actions before ours, while files are open
  bool replaced[kSignalCount];                 // ours stands in for the default action of this signal
};

OutputState outputs;

// A signal whose default action ends the process: the temporary files are
// removed, then the signal does its work.
void OnEndingSignal(int signal) {
  for (PendingFile& p : outputs.pending)
    if (p.used) unlink(p.path);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Blocks (or unblocks) the ending signals around changes to the pending list.
void BlockEndingSignals(bool block, sigset_t& saved) {
  if (block) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved);
  } else {
    sigprocmask(SIG_SETMASK, &saved, nullptr);
  }
}

// Puts a temporary file on the pending list (taking the ending signals whose
// action is the default with the first one); false when the list is full.
bool AddPending(const std::string& path, int& slot) {
  if (path.size() >= PATH_MAX) return false;
  sigset_t saved;
  BlockEndingSignals(true, saved);
  slot = -1;
  for (int i = 0; i < kMaxPendingFiles && slot < 0; i++)
    if (!outputs.pending[i].used) slot = i;
  if (slot >= 0) {
    std::memcpy(outputs.pending[slot].path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    outputs.pending[slot].used = 1;
    if (outputs.open++ == 0) {
      for (size_t i = 0; i < kSignalCount; i++) {
        sigaction(kEndingSignals[i], nullptr, &outputs.previous[i]);
        outputs.replaced[i] = !(outputs.previous[i].sa_flags & SA_SIGINFO) && outputs.previous[i].sa_handler == SIG_DFL;
        if (!outputs.replaced[i]) continue;
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnEndingSignal;
        sigaction(kEndingSignals[i], &action, nullptr);
      }
    }
  }
  BlockEndingSignals(false, saved);
  return slot >= 0;
}

// Takes a file off the pending list (the ending signals get their actions back
// with the last one). Called with the ending signals blocked.
void RemovePending(int slot) {
  if (slot < 0) return;
  outputs.pending[slot].used = 0;
  if (--outputs.open == 0)
    for (size_t i = 0; i < kSignalCount; i++)
      if (outputs.replaced[i]) sigaction(kEndingSignals[i], &outputs.previous[i], nullptr);
}

// Writes all of data to fd; false with errno set when it cannot.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// kRandomChars characters for a temporary file's name.
std::string RandomChars() {
  uint8_t bytes[kRandomChars];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    uint64_t mix = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15u ^
                   uint64_t(getpid());
    for (uint8_t& b : bytes) {
      b = uint8_t(mix >> 56);
      mix = mix * 6364136223846793005u + 1442695040888963407u;
    }
  }
  std::string chars;
  for (uint8_t b : bytes) chars.push_back(kNameChars[b % (sizeof kNameChars - 1)]);
  return chars;
}

// The name of a temporary file for target: in its folder, hidden, ending in
// the target's extension (image tools tell the type by it):
// "day.png" -> ".day.png.Xy12Ab.png".
std::string TemporaryName(const std::string& target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  const std::string random = RandomChars();
  const size_t room = NAME_MAX - std::min<size_t>(NAME_MAX, 2 + kRandomChars + extension.size());
  return (folder == "/" ? "" : folder) + "/." + name.substr(0, room) + "." + random + extension;
}

// Writes out the gathered bytes; false (with file.error) on a failure.
bool FlushGathered(OutputFile& file) {
  if (file.error == 0 && !file.gathered.empty() && !WriteAll(file.fd, file.gathered.data(), file.gathered.size()))
    file.error = errno;
  file.gathered.clear();
  return file.error == 0;
}

// Closes the descriptor; a failing close counts as a failed write.
void CloseDescriptor(OutputFile& file) {
  if (file.fd < 0) return;
  if (close(file.fd) != 0 && file.error == 0) file.error = errno;
  file.fd = -1;
}

// What OpenOutputFile does once the target is known.
bool OpenTarget(OutputFile& file) {
  struct stat info {};
  const bool exists = stat(file.target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a FIFO (/dev/stdout, /dev/null) is written in place.
    file.fd = open(file.target.c_str(), O_WRONLY | O_CLOEXEC);
    return file.fd >= 0;
  }
  for (int tries = 0; tries < kNameTries; tries++) {
    file.temporary = TemporaryName(file.target);
    if (!AddPending(file.temporary, file.slot)) {
      errno = EMFILE;
      return false;
    }
    file.fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0) break;
    const int error = errno;
    sigset_t saved;
    BlockEndingSignals(true, saved);
    RemovePending(file.slot);
    BlockEndingSignals(false, saved);
    file.slot = -1;
    file.temporary.clear();
    errno = error;
    if (error != EEXIST) return false;
  }
  if (file.fd < 0) return false;
  // A picture written again keeps the permissions the old one had.
  if (exists && fchmod(file.fd, info.st_mode & 07777) != 0) return false;
  return true;
}

}  // namespace

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string name = resolved;
  std::free(resolved);
  return name;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

OutputFile::~OutputFile() { AbortOutputFile(*this); }

bool OpenOutputFile(OutputFile& file, const std::string& path) {
  AbortOutputFile(file);
  file.path = path;
  file.target = path;
  file.error = 0;
  file.gathered.clear();
  if (path.empty()) {
    file.error = ENOENT;
    return false;
  }
  // A link is followed: the file it names is the one replaced.
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (std::string resolved = RealPath(path); !resolved.empty()) file.target = resolved;
  }
  if (OpenTarget(file)) return true;
  file.error = errno ? errno : EIO;
  const int error = file.error;
  AbortOutputFile(file);
  file.error = error;
  return false;
}

bool WriteOutputFile(OutputFile& file, const void* data, size_t size) {
  if (file.fd < 0 && file.error == 0) file.error = EBADF;
  if (file.error != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (file.gathered.size() + size > kGatherBytes && !FlushGathered(file)) return false;
  if (size >= kDirectBytes) {
    // Large writes go straight through (after what is gathered).
    if (!FlushGathered(file)) return false;
    if (!WriteAll(file.fd, bytes, size)) file.error = errno;
  } else {
    if (file.gathered.capacity() < kGatherBytes) file.gathered.reserve(kGatherBytes);
    file.gathered.insert(file.gathered.end(), bytes, bytes + size);
  }
  return file.error == 0;
}

bool CommitOutputFile(OutputFile& file) {
  if (file.fd < 0 && file.error == 0) file.error = EBADF;
  if (plat.userBreak) {
    // Ctrl-C came while the file was written: it is given up, and the break taken.
    AbortOutputFile(file);
    CheckUserBreak();
  }
  FlushGathered(file);
  if (file.temporary.empty()) {
    CloseDescriptor(file);  // a device: nothing to rename
    return file.error == 0;
  }
  if (file.error == 0 && fsync(file.fd) != 0) file.error = errno;
  CloseDescriptor(file);
  if (file.error != 0) {
    const int error = file.error;
    AbortOutputFile(file);
    file.error = error;
    return false;
  }
  sigset_t saved;
  BlockEndingSignals(true, saved);
  const bool renamed = rename(file.temporary.c_str(), file.target.c_str()) == 0;
  if (!renamed) {
    file.error = errno;
    unlink(file.temporary.c_str());
  }
  RemovePending(file.slot);
  BlockEndingSignals(false, saved);
  file.slot = -1;
  file.temporary.clear();
  return renamed;
}

void AbortOutputFile(OutputFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.gathered.clear();
  if (file.temporary.empty()) return;
  sigset_t saved;
  BlockEndingSignals(true, saved);
  unlink(file.temporary.c_str());
  RemovePending(file.slot);
  BlockEndingSignals(false, saved);
  file.slot = -1;
  file.temporary.clear();
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, int& error) {
  OutputFile file;
  const bool ok = OpenOutputFile(file, path) && WriteOutputFile(file, data, size) && CommitOutputFile(file);
  error = ok ? 0 : file.error ? file.error : EIO;
  return ok;
}

bool OutputPathWritable(const std::string& path, std::string& reason) {
  if (path.empty()) return true;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      reason = "it is a folder";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (!S_ISREG(info.st_mode)) return true;  // a device is written in place
  }
  // The temporary file is made in the folder of the file a link names.
  std::string target = RealPath(path);
  if (target.empty()) target = path;
  std::string folder, name;
  SplitPath(target, folder, name);
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    reason = "no folder " + folder;
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

std::string ResolvedOutputName(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return {};
    const std::string resolved = RealPath(path);
    return resolved.empty() ? path : resolved;
  }
  std::string folder, name;
  SplitPath(path, folder, name);
  const std::string resolvedFolder = RealPath(folder);
  if (resolvedFolder.empty()) return path;
  return (resolvedFolder == "/" ? "" : resolvedFolder) + "/" + name;
}

bool SameOutputFile(const std::string& a, const std::string& b) {
  const std::string resolvedA = ResolvedOutputName(a), resolvedB = ResolvedOutputName(b);
  if (resolvedA.empty() || resolvedB.empty()) return false;
  if (resolvedA == resolvedB) return true;
  // Two names of one file (a hard link).
  struct stat infoA {}, infoB {};
  return stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
         infoA.st_ino == infoB.st_ino;
}
