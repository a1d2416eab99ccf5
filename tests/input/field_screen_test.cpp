/*
 * Runs field_edit and the field messages on an emulated machine and checks what the user would
 * see: slot colours, cursor shape and column, the status row. A KeyScript notes the screen at each
 * request for a key, before handing that key over, so snapshot 0 shows the untouched field and
 * snapshot n the effect of the first n keys. What remains after the field has ended is read from
 * the machine itself. The script is declared after its machine because its destructor still takes
 * itself off the machine's observers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/field.h"
#include "key_script.h"
#include "platform/pc.h"
#include "screen/adapter.h"
#include "screen/draw.h"

using qz5test::keys;
using qz5test::KeyScript;

namespace {

emu::MachineConfig with_adapter(emu::Adapter adapter) {
  emu::MachineConfig config;
  config.adapter = adapter;
  return config;
}

// One zero-based column for each key asked for; the first is from before any key has acted.
std::vector<unsigned> cursor_columns(const KeyScript& script) {
  std::vector<unsigned> columns;
  for (const auto& snapshot : script.snapshots()) columns.push_back(snapshot.cursor.column);
  return columns;
}

// For attribute rows a cell is two hex digits, so 18 cells of "4F" make 36 characters.
std::string repeated(const char* cell, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += cell;
  return text;
}

}  // namespace

// field_edit counts rows and columns from 1, the snapshots from 0: row 11, column 47 is text[10]
// from offset 46. Attributes take two digits a cell, so the same slot starts at 46 * 2 = 92.
TEST(FieldScreen, SourceDriveShowsInEditColourWithTheOverwriteCursorOnTheFirstSlot) {
  emu::Machine machine({});
  char buffer[3] = "A:";
  KeyScript script(machine, keys({KEY_ENTER}));
  field_edit(11, 47, 2, 'C', 'N', 0, buffer, 'U');
  ASSERT_EQ(script.snapshots().size(), 1u);
  const qz5test::Snapshot& editing = script.snapshots()[0];
  EXPECT_EQ(editing.text[10].substr(46, 2), "A:");
  EXPECT_EQ(editing.attrs[10].substr(92, 4), "7171");  // R
  EXPECT_EQ(editing.cursor.row, 10);
  EXPECT_EQ(editing.cursor.column, 46);
  EXPECT_EQ(editing.cursor.start, 3);
  EXPECT_EQ(editing.cursor.end, 7);
  // Read after field_edit has returned, while the snapshot above holds the colours from during the
  // edit.
  EXPECT_EQ(machine.video.row_attrs(10).substr(92, 4), "4747");  // N once it ends
}

// Three keys give three snapshots: the start in overwrite mode, then the state after each Ins.
// Enter ends the field, so its effect is in none of them.
TEST(FieldScreen, ColourCursorShapesForOverwriteAndInsert) {
  emu::Machine machine({});
  char buffer[6] = "";
  KeyScript script(machine, keys({KEY_INS, KEY_INS, KEY_ENTER}));
  field_edit(5, 10, 5, 'C', 'N', 0, buffer, 'U');
  std::vector<std::pair<int, int>> shapes;
  for (const auto& s : script.snapshots()) shapes.emplace_back(s.cursor.start, s.cursor.end);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{3, 7}, {6, 7}, {3, 7}}));
}

TEST(FieldScreen, MonochromeCursorShapesForOverwriteAndInsert) {
  emu::Machine machine(with_adapter(emu::Adapter::mono));
  char buffer[6] = "";
  KeyScript script(machine, keys({KEY_INS, KEY_ENTER}));
  field_edit(5, 10, 5, 'C', 'N', 0, buffer, 'U');
  std::vector<std::pair<int, int>> shapes;
  for (const auto& s : script.snapshots()) shapes.emplace_back(s.cursor.start, s.cursor.end);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{7, 13}, {12, 13}}));
  // Column 10 starts at digit 9 * 2 = 18, and five slots take ten digits.
  EXPECT_EQ(machine.video.row_attrs(4).substr(18, 10), "0707070707");  // N, mono table
}

// The nine columns follow the keys: start 9, a 10, b 11, Left 10, Home 9, Left again 9 since it
// stays on the first slot, End 11, Right 12, Backspace 11. That Backspace removes an empty slot,
// so the buffer still holds "ab".
TEST(FieldScreen, CursorFollowsTheSlotsAlsoInASecretField) {
  for (char type : {'C', 'S'}) {
    emu::Machine machine({});
    char buffer[6] = "";
    KeyScript script(machine, keys({"ab", KEY_LEFT, KEY_HOME, KEY_LEFT, KEY_END, KEY_RIGHT,
                                    KEY_BACKSPACE, KEY_ENTER}));
    field_edit(5, 10, 5, static_cast<uint8_t>(type), 'N', 0, buffer, 'U');
    EXPECT_EQ(cursor_columns(script), (std::vector<unsigned>{9, 10, 11, 10, 9, 9, 11, 12, 11}))
        << type;
    EXPECT_STREQ(buffer, "ab");
    // Typed characters show in R in a text field only.
    bool echoed = script.snapshots()[2].text[4].substr(9, 2) == "ab";
    EXPECT_EQ(echoed, type == 'C');
  }
}

// Snapshot 1 follows the refused "x" and has the message; snapshot 2 follows the accepted "1", by
// which time the status row must be back in both text and attributes.
TEST(FieldScreen, MessageShowsOnABlankStatusRowThenRowAndCursorComeBack) {
  emu::Machine machine({});
  scr_write(25, 1, 'U', "F1 Help   F10 Quit");
  scr_write(25, 70, 'B', "status");
  std::string status_text = machine.video.row_text(24);
  std::string status_attrs = machine.video.row_attrs(24);
  char buffer[6] = "";
  KeyScript script(machine, keys({"x", "1", KEY_ENTER}));
  field_edit(5, 10, 5, 'N', 'N', 0, buffer, 'I');

  ASSERT_EQ(script.snapshots().size(), 3u);
  const qz5test::Snapshot& shown = script.snapshots()[1];
  std::string message = "NUMERIC FIELD ONLY";
  EXPECT_EQ(shown.status_row(), message + std::string(80 - message.size(), ' '));
  // The message has 18 characters; the other 62 cells of the row are blanked in 47.
  EXPECT_EQ(shown.attrs[24], repeated("4F", 18) + repeated("47", 62));
  EXPECT_EQ(shown.cursor.row, 4);  // scr_write left the cursor on the field
  EXPECT_EQ(shown.cursor.column, 9);
  EXPECT_EQ(machine.ports.tones().size(), 1u);

  const qz5test::Snapshot& restored = script.snapshots()[2];
  EXPECT_EQ(restored.status_row(), status_text);
  EXPECT_EQ(restored.attrs[24], status_attrs);
  EXPECT_EQ(restored.cursor.column, 10);  // '1' went into the first slot
  EXPECT_STREQ(buffer, "1");
}

TEST(FieldMessages, ShowAndClearKeepTheStatusRowAndCursorExactly) {
  emu::Machine machine({});
  scr_write(25, 1, 'H', repeated("\xB1", 80).c_str());
  scr_cursor_to(8, 33);
  std::string status_text = machine.video.row_text(24);
  std::string status_attrs = machine.video.row_attrs(24);

  field_show_message(FIELD_MSG_TOO_LARGE);
  EXPECT_EQ(field_state.msg_shown, 0xFF);
  EXPECT_EQ(machine.video.row_text(24).substr(0, 28), "ENTRY IS TO LARGE FOR FIELD ");
  EXPECT_EQ(machine.video.cursor().row, 7);
  EXPECT_EQ(machine.video.cursor().column, 32);

  // Moved away on purpose: the cursor can only be back at row 7, column 32 below if clearing the
  // message puts it there.
  scr_cursor_to(1, 1);
  field_clear_message();
  EXPECT_EQ(field_state.msg_shown, 0);
  EXPECT_EQ(machine.video.row_text(24), status_text);
  EXPECT_EQ(machine.video.row_attrs(24), status_attrs);
  EXPECT_EQ(machine.video.cursor().row, 7);
  EXPECT_EQ(machine.video.cursor().column, 32);
}

// Of 8 slots, 3 go to decimals and 1 to the point, which leaves the 4 integer digits expected
// below. The digit 3 is written into the message text even though no message is shown in this run.
TEST(FieldMessages, DecimalsMessageReadsTheDigitSetUpByTheField) {
  emu::Machine machine({});
  char buffer[9] = "";
  KeyScript script(machine, keys({KEY_ENTER}));
  field_edit(5, 10, 8, 'N', 'N', 3, buffer, 'I');
  EXPECT_STREQ(field_decimals_message, "3 DECIMAL PLACE(S) MAXIMUM");
  EXPECT_EQ(field_state.max_int_digits, 4);
  EXPECT_EQ(field_state.flags, FIELD_NUMERIC);
}
