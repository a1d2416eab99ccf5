// The terminal session on a terminal of 24 lines, played by a test on a
// pseudo-terminal: the window is asked for 25 lines where the terminal
// takes ANSI control sequences, and asked back when the session ends.
#include "session.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct SessionRun {
  std::string sent;  // every byte the session sent to the terminal
  int status;        // the session's process: 0 started and ended, 1 refused
};

// Starts a session on a 24 x 80 pseudo-terminal of type term and ends it;
// when follow is set, the terminal takes the first request for a window
// size as the user's terminal would.
SessionRun run_session(const char* term, bool follow) {
  winsize size{24, 80, 0, 0};
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", term, 1);
    int status = 0;
    try {
      frontend::TerminalSession session;
      session.end();
    } catch (const frontend::TerminalError&) {
      status = 1;
    }
    _exit(status);
  }
  SessionRun run{"", -1};
  if (child < 0) return run;
  bool followed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char bytes[512];
    const ssize_t count = read(terminal, bytes, sizeof bytes);
    if (count <= 0) break;  // the session's side is closed
    run.sent.append(bytes, static_cast<size_t>(count));
    if (follow && !followed && run.sent.find("\x1b[8;25;80t") != std::string::npos) {
      winsize larger{25, 80, 0, 0};
      ioctl(terminal, TIOCSWINSZ, &larger);
      followed = true;
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(TerminalSession, AWindowThatFollowsIsAskedBackToItsSizeAtTheEnd) {
  const SessionRun run = run_session("xterm", true);
  EXPECT_EQ(run.status, 0);
  const size_t asked = run.sent.find("\x1b[8;25;80t");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_NE(run.sent.find("\x1b[8;24;80t", asked), std::string::npos);
}

TEST(TerminalSession, AWindowThatStaysIsUsedAtItsSize) {
  const SessionRun run = run_session("xterm", false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count_of(run.sent, "\x1b[8;"), 1u) << "asked once, and not asked back";
}

TEST(TerminalSession, ATerminalOfOtherControlSequencesIsNotAsked) {
  const SessionRun run = run_session("vt52", false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.sent.find("\x1b[8;"), std::string::npos);
}

}  // namespace
