// Keys from the terminal, played by a test through a pipe: a test for a
// key never waits, a wait for a while ends with the key or the time.
#include "key_source.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "session.h"

namespace {

constexpr uint16_t kLetterA = 0x1E61;
constexpr uint16_t kLetterB = 0x3062;
constexpr uint16_t kEsc = 0x011B;

// A pipe that plays the terminal: the source reads its end, the test writes.
struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2];
};

class KeySourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(pipe_.fds[0], 0); }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(pipe_.fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    close(pipe_.fds[1]);
    pipe_.fds[1] = -1;
  }

  Pipe pipe_;
  int hot_keys_ = 0;
  emu::Machine machine_{{}};
  frontend::TerminalKeySource source_{pipe_.fds[0], {[this] { ++hot_keys_; }, nullptr}};
};

TEST_F(KeySourceTest, ATestTakesAKeyOnlyWhenTheTerminalSentOne) {
  emu::BiosKeyboard& keyboard = machine_.keyboard;
  EXPECT_TRUE(source_.supply_keys(keyboard, false));  // the terminal can send more
  EXPECT_EQ(keyboard.pending(), 0u);
  send("a");
  EXPECT_TRUE(source_.supply_keys(keyboard, false));
  ASSERT_EQ(keyboard.pending(), 1u);
  EXPECT_EQ(keyboard.wait_key(), kLetterA);
  // The hot-key is the front end's: the key after it reaches the program.
  send("\x1b[24~b");
  source_.supply_keys(keyboard, false);
  EXPECT_EQ(hot_keys_, 1);
  ASSERT_EQ(keyboard.pending(), 1u);
  EXPECT_EQ(keyboard.wait_key(), kLetterB);
}

TEST_F(KeySourceTest, ALoneEscIsAKeyOnceItsSequenceCannotFollow) {
  emu::BiosKeyboard& keyboard = machine_.keyboard;
  send("\x1b");
  source_.supply_keys(keyboard, false);  // the rest of a sequence may still come
  EXPECT_EQ(keyboard.pending(), 0u);
  source_.wait_for_keys(keyboard, 2000);
  ASSERT_EQ(keyboard.pending(), 1u);
  EXPECT_EQ(keyboard.wait_key(), kEsc);
}

TEST_F(KeySourceTest, AWaitForAWhileEndsWithTheTimeOrTheKey) {
  emu::BiosKeyboard& keyboard = machine_.keyboard;
  EXPECT_TRUE(source_.wait_for_keys(keyboard, 5));
  EXPECT_EQ(keyboard.pending(), 0u);
  send("b");
  source_.wait_for_keys(keyboard, 60000);
  ASSERT_EQ(keyboard.pending(), 1u);
  EXPECT_EQ(keyboard.wait_key(), kLetterB);
  send("a");
  source_.supply_keys(keyboard, true);
  EXPECT_EQ(keyboard.wait_key(), kLetterA);
}

TEST_F(KeySourceTest, ATerminalGoneIsAnError) {
  hang_up();
  EXPECT_THROW(source_.supply_keys(machine_.keyboard, false), frontend::TerminalError);
}

}  // namespace
