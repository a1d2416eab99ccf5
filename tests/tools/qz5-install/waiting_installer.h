// qz5-install on a terminal of its own (a pseudo-terminal of 80 x 26), for
// the tests that type to it, watch it and end it.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qz5test {

// In a child process: becomes qz5-install with these arguments.
[[noreturn]] inline void exec_installer(std::vector<std::string> args) {
  args.insert(args.begin(), QZ5_INSTALL);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// qz5-install started on the terminal, with its arguments.
class WaitingInstaller {
 public:
  explicit WaitingInstaller(std::vector<std::string> args) {
    winsize size{};
    size.ws_row = 26;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
      exec_installer(std::move(args));
    }
  }
  ~WaitingInstaller() {
    if (terminal_ >= 0) close(terminal_);
  }
  // Reads the terminal until the text shows; false when the program ended
  // first or nothing came for a long time.
  bool shows(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd fd{terminal_, POLLIN, 0};
      if (poll(&fd, 1, 30000) <= 0) return false;
      char chunk[4096];
      const ssize_t n = read(terminal_, chunk, sizeof chunk);
      if (n <= 0) return false;
      output_.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) { EXPECT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  pid_t pid() const { return pid_; }
  // All the terminal showed so far.
  const std::string& output() const { return output_; }
  // Reads what is left, then the way the program ended.
  int wait_status() {
    char chunk[4096];
    for (ssize_t n; (n = read(terminal_, chunk, sizeof chunk)) > 0;) {
      output_.append(chunk, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  int terminal_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

}  // namespace qz5test
