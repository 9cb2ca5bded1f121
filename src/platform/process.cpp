// Other programs and locks: starting a program directly (never through a
// shell), waiting for it with a time limit, ending it, and the exclusive
// lock files that keep a run to one per session.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/backend.h"

extern char** environ;

namespace {

constexpr auto kEndGrace = std::chrono::seconds(2);      // SIGTERM's time before SIGKILL
constexpr auto kWaitPollStep = std::chrono::milliseconds(10);  // without a pidfd: the wait's step
constexpr int kPidDigits = 24;                           // room for a PID and its line end

// A descriptor that becomes readable when the process ends, or -1 on a
// kernel without pidfd_open.
int OpenPidFd(int pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

int StartProgram(const std::vector<std::string>& args, bool ownGroup, int& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = -1;
  error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? int(pid) : -1;
}

bool AwaitProgram(int pid, std::chrono::milliseconds timeout, int& status) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  const int pidFd = OpenPidFd(pid);
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (pidFd >= 0) close(pidFd);
      return false;
    }
    if (pidFd >= 0) {
      pollfd fd{pidFd, POLLIN, 0};
      poll(&fd, 1, int(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kWaitPollStep)));
    }
  }
  if (pidFd >= 0) close(pidFd);
  return true;
}

void EndProgram(int pid) {
  if (pid <= 0) return;
  int status = 0;
  kill(pid, SIGTERM);
  if (AwaitProgram(pid, std::chrono::duration_cast<std::chrono::milliseconds>(kEndGrace), status)) return;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

bool TakeLock(const std::string& path, int& fd, long& holder, int& error) {
  holder = 0;
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    char text[kPidDigits] = {};
    if (pread(fd, text, sizeof text - 1, 0) > 0) holder = std::strtol(text, nullptr, 10);
    close(fd);
    fd = -1;
    return false;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  // Should the PID not be written, the lock holds all the same; only the
  // message of a second run lacks the PID.
  const bool noted = ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
  static_cast<void>(noted);
  return true;
}

void ReleaseLock(int& fd) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
}
