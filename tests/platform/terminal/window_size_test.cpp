// Asking the terminal for a larger window, on a pseudo-terminal that plays
// a terminal which follows the request, and one which passes over it.
#include "window_size.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

using frontend::WindowSize;

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{24, 80, 0, 0};
    ASSERT_EQ(openpty(&terminal_, &program_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    close(terminal_);
    close(program_);
  }
  // What the program sent, as the terminal reads it.
  std::string received() {
    std::string bytes;
    char buffer[64];
    pollfd ready{terminal_, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0) {
      const ssize_t count = read(terminal_, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<size_t>(count));
    }
    return bytes;
  }
  void resize_window(WindowSize size) {
    winsize new_size{static_cast<unsigned short>(size.height),
                     static_cast<unsigned short>(size.width), 0, 0};
    ioctl(terminal_, TIOCSWINSZ, &new_size);
  }
  int terminal_ = -1;  // the terminal's side
  int program_ = -1;   // the program's side
};

TEST_F(PseudoTerminal, ATerminalThatFollowsTheRequestGivesTheSizeAsked) {
  EXPECT_EQ(frontend::window_size(program_), (WindowSize{24, 80}));
  auto asked = std::async(std::launch::async, [&] {
    return frontend::request_window_size(program_, {25, 80}, std::chrono::seconds(10));
  });
  EXPECT_EQ(received(), "\x1b[8;25;80t");
  resize_window({25, 80});
  EXPECT_EQ(asked.get(), (WindowSize{25, 80}));
}

TEST_F(PseudoTerminal, ATerminalThatPassesOverItKeepsItsSize) {
  const auto asked = frontend::request_window_size(program_, {25, 100}, std::chrono::milliseconds(50));
  EXPECT_EQ(asked, (WindowSize{24, 80}));
  EXPECT_EQ(received(), "\x1b[8;25;100t");
}

TEST(WindowSize, ANonTerminalHasNone) {
  const int file = open("/dev/null", O_RDWR);
  EXPECT_EQ(frontend::window_size(file), std::nullopt);
  close(file);
}

}  // namespace
