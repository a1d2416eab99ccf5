// The installer's screen as drawn, and the screen it leaves behind for the
// setup program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bios/cp437.h"
#include "fixture.h"
#include "installer/install.h"

namespace qz5test {
namespace {

// An 80-column row of blanks with texts put in at 1-based columns; the
// texts are UTF-8, one code point per column.
class Row {
 public:
  Row() : cells_(80, " ") {}
  Row& put(int column, const std::string& text) {
    for (const std::string_view character : emu::utf8_characters(text)) {
      cells_.at(static_cast<size_t>(column++ - 1)) = std::string(character);
    }
    return *this;
  }
  Row& repeat(int column, const std::string& glyph, int count) {
    for (int i = 0; i < count; ++i) put(column + i, glyph);
    return *this;
  }
  std::string text() const {
    std::string joined;
    for (const std::string& cell : cells_) joined += cell;
    return joined;
  }

 private:
  std::vector<std::string> cells_;
};

// The outer double frame's sides with the sides of single boxes inside.
Row framed() {
  return Row().put(1, "║").put(80, "║");
}
Row box_top(Row row, int left, int right) {
  return row.put(left, "┌").repeat(left + 1, "─", right - left - 1).put(right, "┐");
}
Row box_bottom(Row row, int left, int right) {
  return row.put(left, "└").repeat(left + 1, "─", right - left - 1).put(right, "┘");
}
Row box_sides(Row row, int left, int right) {
  return row.put(left, "│").put(right, "│");
}

std::vector<std::string> expected_first_screen() {
  const std::string notice =
      "In the fields:  Tab: other field  Enter: accept (path: install)  Esc: cancel";
  const std::string prompt = "Enter drive letter where QZ5 diskettes are contained";
  std::vector<Row> rows(25, framed());
  rows[0] = Row().put(1, "╔").repeat(2, "═", 78).put(80, "╗");
  rows[24] = Row().put(1, "╚").repeat(2, "═", 78).put(80, "╝");
  rows[2] = box_top(framed(), 21, 58);
  for (int r = 4; r <= 6; ++r) rows[r - 1] = box_sides(framed(), 21, 58);
  rows[4].put(23, "Q Z   V   I n s t a l l a t i o n");
  rows[6] = box_bottom(framed(), 21, 58);
  rows[8] = box_top(framed(), 31, 50);
  for (int r = 10; r <= 12; ++r) rows[r - 1] = box_sides(framed(), 31, 50);
  rows[10].put(33, "Source Drive: ").put(47, "A:");
  rows[12] = box_bottom(framed(), 31, 50);
  rows[14] = box_top(framed(), 14, 67);
  for (int r = 16; r <= 18; ++r) rows[r - 1] = box_sides(framed(), 14, 67);
  rows[16].put(16, "Destination Path:").put(34, "C:\\QZ5");
  rows[18] = box_bottom(framed(), 14, 67);
  rows[20] = box_top(framed(), 2, 79);
  rows[21] = box_sides(framed(), 2, 79).put(3 + (76 - static_cast<int>(prompt.size())) / 2, prompt);
  rows[22] = box_bottom(framed(), 2, 79);
  rows[23].put(2 + (78 - static_cast<int>(notice.size())) / 2, notice);
  std::vector<std::string> texts;
  for (const Row& row : rows) texts.push_back(row.text());
  return texts;
}

// The attribute of a cell (1-based) in a screen of hex digit pairs.
std::string attr_at(const std::vector<std::string>& attrs, int row, int column) {
  return attrs.at(static_cast<size_t>(row - 1)).substr(static_cast<size_t>(column - 1) * 2, 2);
}

TEST(InstallerScreen, IsDrawnAsLaidOut) {
  InstallerPc pc(Layout{});
  const RunResult result = pc.run({}, "<Esc>");
  ASSERT_FALSE(result.screens.empty());
  EXPECT_EQ(result.screens[0], expected_first_screen());

  const auto& attrs = result.screen_attrs[0];
  EXPECT_EQ(attr_at(attrs, 1, 1), "0F");  // frames in H
  EXPECT_EQ(attr_at(attrs, 9, 31), "0F");
  EXPECT_EQ(attr_at(attrs, 5, 23), "07");   // title in N
  EXPECT_EQ(attr_at(attrs, 11, 33), "07");  // label in N
  EXPECT_EQ(attr_at(attrs, 11, 47), "70");  // the field being edited in R
  EXPECT_EQ(attr_at(attrs, 11, 48), "70");
  EXPECT_EQ(attr_at(attrs, 17, 34), "07");  // the other field in N
  EXPECT_EQ(attr_at(attrs, 22, 15), "07");  // prompt in N
  EXPECT_EQ(attr_at(attrs, 24, 5), "07");   // notice in N
  EXPECT_EQ(attr_at(attrs, 12, 40), "07");  // the cleared inside in N
}

TEST(InstallerScreen, MessageColours) {
  Layout layout;
  layout.a1 = {{"README.TXT", text_bytes("read me"), {1990, 1, 1, 0, 0, 0}}};
  InstallerPc pc(layout);
  // The diskette prompt shows in H; a failure's key wait shows in N.
  pc.machine().faults.limit_free_space('C', 0);
  const RunResult result = pc.run({}, "<Enter><Enter>xky");
  ASSERT_EQ(result.screens.size(), 5u);
  EXPECT_EQ(message_row(result.screens[2]), "Insert QZ5 Diskette #1 in Drive A: and hit a key.");
  EXPECT_EQ(attr_at(result.screen_attrs[2], 22, 16), "0F");
  EXPECT_EQ(message_row(result.screens[3]), "Unable to Install README.TXT!");
  EXPECT_EQ(attr_at(result.screen_attrs[3], 22, 26), "07");
  // The field texts stay in N once the dialogue is over.
  EXPECT_EQ(attr_at(result.screen_attrs[2], 17, 34), "07");
  EXPECT_EQ(attr_at(result.screen_attrs[2], 11, 47), "07");
}

TEST(InstallerScreen, IsClearedWithTheCursorHomeAndHiddenBeforeTheChaining) {
  Layout layout;
  layout.a2 = {{"SETUPQZ.COM", text_bytes("setup"), {1990, 1, 1, 0, 0, 0}}};
  InstallerPc pc(layout);
  const RunResult result = pc.run({}, "<Enter><Enter>xy");
  ASSERT_EQ(result.end, RunResult::End::chained);
  const auto& video = pc.machine().video;
  for (unsigned row = 0; row < 25; ++row) {
    EXPECT_EQ(video.row_text(row), std::string(80, ' ')) << row;
    std::string grey;
    for (int i = 0; i < 80; ++i) grey += "07";
    EXPECT_EQ(video.row_attrs(row), grey) << row;
  }
  const emu::CursorState cursor = video.cursor();
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_TRUE(cursor.hidden);
}

}  // namespace
}  // namespace qz5test
