// The text the screen leaves on the terminal when the front end ends.
#include "closing_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using frontend::closing_screen_text;
using frontend::ClosingTerminal;

namespace {

// A screen of 25 rows of 80 blanks with the given rows from the top.
std::vector<std::string> screen(std::vector<std::string> top) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  for (size_t row = 0; row < top.size(); ++row) rows[row].replace(0, top[row].size(), top[row]);
  return rows;
}

TEST(ClosingScreen, RowsWithoutTheirEndingBlanksAndTheBlankRowsAtTheEnd) {
  const std::string full(80, '=');
  const struct {
    const char* what;
    std::vector<std::string> rows;
    ClosingTerminal terminal;
    std::string text;
  } cases[] = {
      {"blank screen", screen({}), {80, true, false}, ""},
      {"blank rows inside stay", screen({"", "  one  ", "", "two"}), {80, true, false},
       "\n  one\n\ntwo\n"},
      {"nulls and no-break spaces are blanks", screen({std::string("a\0\xFF b\0", 6)}),
       {80, true, false}, "a   b\n"},
      {"a full row on a wider terminal", screen({full}), {100, true, true}, full + "\n"},
      {"a full row with the delayed wrap", screen({full, "x"}), {80, true, false},
       full + "\nx\n"},
      // The terminal moves to the next line by itself: a line end would
      // leave a blank line.
      {"a full row where the margin wraps", screen({full, "x"}), {80, true, true}, full + "x\n"},
      {"a narrower terminal cuts", screen({"0123456789abc", "short"}), {10, true, false},
       "0123456789\nshort\n"},
      {"cut to the width where the margin wraps", screen({"0123456789abc", "short"}),
       {10, true, true}, "0123456789short\n"},
      {"glyphs in UTF-8", screen({"\xC9\xCD\xBB \x01 \xE9"}), {80, true, false},
       "\u2554\u2550\u2557 \u263A \u0398\n"},
      // The C locale of the tests has nothing beyond ASCII.
      {"glyphs in ASCII", screen({"\xC9\xCD\xBB \x01 \x82"}), {80, false, false}, "+=+ o e\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(closing_screen_text(c.rows, c.terminal), c.text) << c.what;
  }
}

}  // namespace
