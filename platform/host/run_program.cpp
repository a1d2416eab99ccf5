/*
 * Starts a host program, gathers its output and errors through two pipes and waits for it to end.
 * run_program finds the file, spawns it, closes its own write ends, lets drain read both pipes to
 * their ends and then reaps the child. A failed start is not thrown: it comes back as status -1
 * with the reason in err, where failure_text finds it as it would a program's own message. A pipe
 * that cannot be made does throw.
 */
#include "platform/host/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace emu {

namespace {

// A pipe whose ends close with it.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    // Close-on-exec keeps these ends out of the child; the copies that dup2 makes as 1 and 2 stay
    // open there.
    if (pipe2(fd, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe: " + std::string(strerror(errno)));
  }
  ~Pipe() {
    for (int end : fd) {
      if (end >= 0) ::close(end);
    }
  }
  void close_end(int which) {
    ::close(fd[which]);
    // Marks the end closed, so that the destructor does not close a number since given to another
    // file.
    fd[which] = -1;
  }
};

// The pointers lead into texts, which must outlive the result unchanged; the null ends the list
// for exec.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads both pipes to their ends, whichever has data.
void drain(int out_fd, int err_fd, ProgramResult& result) {
  std::array<pollfd, 2> fds = {{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    // Waits on both at once: reading one to its end first could hang, with the child blocked on
    // the other, full pipe.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished pipe drops out.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// The program's file: from PATH, else from the system's own folders, which
// an ordinary user's PATH on Debian lacks though fsck.fat lives there.
std::string program_file(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::string folders = std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    const std::string file = (folder.empty() ? "." : folder) + "/" + name;
    // An empty PATH entry means the current folder, hence the "." above.
    if (access(file.c_str(), X_OK) == 0) return file;
    start = end + 1;
  }
  return name;
}

}  // namespace

std::vector<std::string> process_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

ProgramResult run_program(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment) {
  ProgramResult result;
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  std::vector<std::string> args = argv;
  std::vector<std::string> entries = environment;
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program_file(args.front()).c_str(), &actions, nullptr,
                                   pointers(args).data(), pointers(entries).data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself.
  if (spawned != 0) {
    result.err = argv.front() + ": " + std::strerror(spawned) + " (is it installed?)";
    return result;
  }
  // While this process held a write end, drain would not see the end of the pipe.
  out.close_end(1);
  err.close_end(1);
  drain(out.fd[0], err.fd[0], result);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string failure_text(const ProgramResult& result) {
  std::string text = result.err.substr(0, result.err.find('\n'));
  if (text.empty()) text = "exit status " + std::to_string(result.status);
  return text;
}

}  // namespace emu
