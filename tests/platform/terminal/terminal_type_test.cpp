// Which terminals the front end takes, and NO_COLOR.
#include "terminal_type.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "session.h"

namespace {

// Turns the outcome into a string that can be compared: the message of the TerminalError, or an
// empty string when the type is taken. Another kind of exception passes through and fails the
// test.
std::string refusal(const char* term) {
  try {
    frontend::check_terminal_type(term);
  } catch (const frontend::TerminalError& error) {
    return error.what();
  }
  return "";
}

TEST(TerminalType, TerminalsThatPlaceTheCursorAreTaken) {
  for (const char* term : {"xterm", "vt100", "linux", "screen", "sun"}) {
    EXPECT_EQ(refusal(term), "") << term;
  }
}

TEST(TerminalType, OthersAreRefusedInOneLineThatPointsToKeys) {
  // A null pointer and an empty string must give the same message, as TERM may be missing or set
  // to nothing.
  const struct {
    const char* term;
    std::string message;
  } cases[] = {
      {nullptr, "TERM is not set; set it, or run headless with --keys"},
      {"", "TERM is not set; set it, or run headless with --keys"},
      {"qz5-no-such-terminal",
       "unknown terminal type TERM=qz5-no-such-terminal; run headless with --keys"},
      {"dumb", "TERM=dumb can't place the cursor; run headless with --keys"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.term), c.message);
}

TEST(TerminalType, NoColorDeclinesColoursUnlessEmpty) {
  // The variable may come from the environment the tests run in, so it is removed first, and again
  // at the end to keep it from later tests in this process.
  unsetenv("NO_COLOR");
  EXPECT_FALSE(frontend::colours_declined());
  setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(frontend::colours_declined());
  setenv("NO_COLOR", "1", 1);
  EXPECT_TRUE(frontend::colours_declined());
  unsetenv("NO_COLOR");
}

}  // namespace
