/*
 * Plays a table of key scripts through field_edit, each on a machine of its own, and compares
 * everything the field leaves behind. A run gives the field's arguments, the keys and the expected
 * result; the one parameterised test fills the video page with a pattern, runs the field and then
 * checks the returned key, the buffer, the messages, the beeps and all 2000 cells. Messages are
 * gathered from the snapshots that KeyScript takes at each key request, since the status row is
 * restored before the field returns.
 */
#include "input/field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_script.h"
#include "platform/pc.h"
#include "screen/adapter.h"

using qz5test::keys;
using qz5test::KeyScript;

namespace {

// The control keys arrive as plain character codes. A text field stores them like any typed
// character, whereas a numeric field ends and returns them.
constexpr uint16_t CTRL_O = 0x0F;
constexpr uint16_t CTRL_T = 0x14;
constexpr uint16_t CTRL_U = 0x15;
// A key without a character has its scan code in the high byte, so this differs from CTRL_O only
// in which byte holds 0x0F.
constexpr uint16_t SHIFT_TAB = 0x0F00;

// The defaults describe the source-drive field, so a run names only what differs from it.
// Designated initialisers must follow the order of the members, which means that moving a member
// breaks the runs that name it.
struct FieldRun {
  const char* name;
  // Row and column count from 1, as field_edit takes them; the test subtracts 1 to find the cells.
  uint8_t row = 11;
  uint8_t column = 47;
  // The number of slots. The buffer needs one byte more, for the closing NUL.
  uint16_t length = 2;
  // Upper and lower case mean the same: the test clears the case bit, so 's' (0x73) becomes 'S'
  // (0x53) when it decides whether the slots must look blank.
  char type = 'C';
  // A permitted sign takes a slot away from the digits: length 5 with 'Y' passes "-1234" but
  // refuses "12345" as too large.
  char sign = 'N';
  // Decimals and their point also come off the digits: length 8 with 2 decimals leaves 8 - 2 - 1 =
  // 5 before the point, so "12345.12" passes and "123456" does not.
  uint8_t decimals = 0;
  // What the buffer holds before the edit. It may be longer than the field: "ABCDEFG" in three
  // slots comes back as "ABC".
  std::string text = "A:";
  // 'U' edits the text already there; 'I' or 'i' starts empty whatever the buffer holds. That is
  // why numeric runs with 'I' can leave the default "A:" in place and still end with "0".
  char init = 'U';
  // Has to be used up exactly, so the key that ends the field must be the last one.
  std::vector<uint16_t> script;
  // 0 when the field ends by going past its last slot, otherwise the code of the key that ended
  // it.
  KeyCode result = 0;
  // Where a NUL lies between characters the string needs an explicit length, as in
  // std::string("12\0.", 4); a bare literal would stop at the NUL.
  std::string buffer;  // the slots afterwards; NULs up to byte length are implied
  // In the order shown, one entry for each key request that finds a message on the status row. The
  // same refusal twice in a row is therefore listed twice.
  std::vector<std::string> messages = {};
};

// A run is named, and printed, by its name alone.
void PrintTo(const FieldRun& run, std::ostream* out) {
  *out << run.name;
}

// Must stay above the table: objects of one file are initialised in order of definition, and the
// runs copy this string.
const std::string TOO_LARGE = "ENTRY IS TO LARGE FOR FIELD";

// Field runs driven by key scripts; every script is used up exactly.
const FieldRun runs[] = {
    // The source-drive field of the installer's dialogue.
    {.name = "TypingIntoTheLastSlotEndsWithZero",
     .script = keys({"b:"}),
     .result = 0,
     .buffer = "b:"},
    {.name = "EnterKeepsTheText", .script = keys({KEY_ENTER}), .result = 13, .buffer = "A:"},
    {.name = "LeftOnTheFirstSlotStays",
     .script = keys({KEY_LEFT, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "x:"},
    {.name = "BackspaceOnTheFirstSlotDoesNothing",
     .script = keys({KEY_BACKSPACE, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "x:"},
    {.name = "RightOnTheLastSlotEndsWithZero",
     .script = keys({KEY_RIGHT, KEY_RIGHT}),
     .result = 0,
     .buffer = "A:"},
    // Cursor keys.
    {.name = "HomeGoesToTheFirstSlot",
     .length = 5,
     .text = "abc",
     .script = keys({KEY_RIGHT, KEY_RIGHT, KEY_HOME, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "xbc"},
    {.name = "EndOnAnEmptyFieldGoesToTheFirstSlot",
     .length = 5,
     .text = "abc",
     .init = 'I',
     .script = keys({KEY_END, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "x"},
    {.name = "EndOnAFullFieldGoesOntoTheLastSlot",
     .length = 3,
     .text = "abc",
     .script = keys({KEY_END, "z"}),
     .result = 0,
     .buffer = "abz"},
    {.name = "EndGoesBehindTheLastCharacter",
     .length = 5,
     .text = "ab",
     .script = keys({KEY_END, "c", KEY_ENTER}),
     .result = 13,
     .buffer = "abc"},
    {.name = "EndLooksBeyondNulsInsideTheText",
     .length = 5,
     .text = "ab",
     .script = keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, "d", KEY_HOME, KEY_END, "e"}),
     .result = 0,
     .buffer = std::string("ab\0de", 5)},
    // Insert mode.
    {.name = "InsertDropsTheKeySilentlyWhenTheLastSlotIsVisible",
     .length = 3,
     .text = "abc",
     .script = keys({KEY_INS, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "abc"},
    {.name = "InsertLosesABlankInTheLastSlot",
     .length = 3,
     .text = "ab ",
     .script = keys({KEY_INS, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "xab"},
    {.name = "InsertShiftsTheRestRight",
     .length = 4,
     .text = "abc",
     .script = keys({KEY_RIGHT, KEY_INS, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "axbc"},
    {.name = "InsertIntoTheLastSlotEndsTheField",
     .length = 3,
     .text = "ab",
     .script = keys({KEY_END, KEY_INS, "c"}),
     .result = 0,
     .buffer = "abc"},
    {.name = "InsTwiceOverwritesAgain",
     .length = 3,
     .text = "abc",
     .script = keys({KEY_INS, KEY_INS, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "xbc"},
    // Deleting.
    {.name = "DelRemovesTheCursorsSlot",
     .length = 5,
     .text = "abcde",
     .script = keys({KEY_RIGHT, KEY_DEL, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "axde"},
    {.name = "DelOnTheLastSlot",
     .length = 5,
     .text = "abcde",
     .script = keys({KEY_END, KEY_DEL, KEY_ENTER}),
     .result = 13,
     .buffer = "abcd"},
    {.name = "BackspaceRemovesTheSlotBeforeTheCursor",
     .length = 5,
     .text = "abcde",
     .script = keys({KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, "x", KEY_ENTER}),
     .result = 13,
     .buffer = "axde"},
    {.name = "CtrlEndClearsFromTheCursorOn",
     .length = 5,
     .text = "abcde",
     .script = keys({KEY_RIGHT, KEY_RIGHT, KEY_CTRL_END, KEY_ENTER}),
     .result = 13,
     .buffer = "ab"},
    // What ends a text field.
    {.name = "CtrlOTUAreEnteredInATextField",
     .length = 5,
     .init = 'I',
     .script = keys({CTRL_O, CTRL_T, CTRL_U, KEY_ENTER}),
     .result = 13,
     .buffer = "\x0F\x14\x15"},
    {.name = "TabEndsATextField", .script = keys({KEY_TAB}), .result = 9, .buffer = "A:"},
    {.name = "EscEndsATextField", .script = keys({"x", KEY_ESC}), .result = 27, .buffer = "x:"},
    {.name = "UpEndsATextField", .script = keys({KEY_UP}), .result = KEY_UP, .buffer = "A:"},
    {.name = "ShiftTabEndsATextField",
     .script = keys({SHIFT_TAB}),
     .result = SHIFT_TAB,
     .buffer = "A:"},
    {.name = "ATextLongerThanTheFieldIsCut",
     .length = 3,
     .text = "ABCDEFG",
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = "ABC"},
    {.name = "InitILikeIStartsEmpty",
     .length = 4,
     .text = "abc",
     .init = 'i',
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = ""},
    // A secret field.
    {.name = "SecretFieldStoresWhatIsTyped",
     .length = 4,
     .type = 'S',
     .init = 'I',
     .script = keys({"pw", KEY_LEFT, "W", KEY_ENTER}),
     .result = 13,
     .buffer = "pW"},
    {.name = "LowerCaseSIsSecretToo",
     .length = 4,
     .type = 's',
     .text = "old",
     .script = keys({"n", KEY_ENTER}),
     .result = 13,
     .buffer = "nld"},
    // Numeric fields: what they take and what ends them.
    {.name = "NumericFieldStartingEmptyShowsZero",
     .length = 5,
     .type = 'N',
     .init = 'I',
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = "0"},
    {.name = "DigitsOverwriteTheZero",
     .length = 3,
     .type = 'Z',
     .init = 'I',
     .script = keys({"42", KEY_ENTER}),
     .result = 13,
     .buffer = "42"},
    {.name = "CtrlOEndsANumericField",
     .length = 5,
     .type = 'N',
     .init = 'I',
     .script = keys({CTRL_O}),
     .result = CTRL_O,
     .buffer = "0"},
    {.name = "CtrlTEndsANumericField",
     .length = 5,
     .type = 'B',
     .init = 'I',
     .script = keys({CTRL_T}),
     .result = CTRL_T,
     .buffer = "0"},
    {.name = "CtrlUEndsANumericField",
     .length = 5,
     .type = 'n',
     .init = 'I',
     .script = keys({CTRL_U}),
     .result = CTRL_U,
     .buffer = "0"},
    {.name = "PointRefusedWithoutDecimals",
     .length = 5,
     .type = 'N',
     .text = "7",
     .script = keys({KEY_RIGHT, ".", KEY_ENTER}),
     .result = 13,
     .buffer = "7",
     .messages = {"FIELD DOES NOT PERMIT A DECIMAL POINT"}},
    {.name = "SignRefusedInAnUnsignedField",
     .length = 5,
     .type = 'N',
     .sign = 'n',
     .text = "7",
     .script = keys({"-", KEY_ENTER}),
     .result = 13,
     .buffer = "7",
     .messages = {"FIELD DOES NOT PERMIT A SIGN"}},
    {.name = "SignRefusedAfterTheFirstSlot",
     .length = 5,
     .type = 'N',
     .sign = 'Y',
     .text = "7",
     .script = keys({KEY_RIGHT, "+", KEY_ENTER}),
     .result = 13,
     .buffer = "7",
     .messages = {"THE SIGN MUST COME BEFORE THE NUMBER"}},
    {.name = "SignTakenOnTheFirstSlot",
     .length = 5,
     .type = 'N',
     .sign = 'y',
     .init = 'i',
     .script = keys({"+5", KEY_ENTER}),
     .result = 13,
     .buffer = "+5"},
    {.name = "LettersAndBlanksRefused",
     .length = 5,
     .type = 'z',
     .text = "7",
     .script = keys({"a", " ", KEY_ENTER}),
     .result = 13,
     .buffer = "7",
     .messages = {"NUMERIC FIELD ONLY", "NUMERIC FIELD ONLY"}},
    {.name = "PointTakenWithDecimals",
     .length = 5,
     .type = 'N',
     .decimals = 2,
     .init = 'I',
     .script = keys({"1.5", KEY_ENTER}),
     .result = 13,
     .buffer = "1.5"},
    // The checks on leaving: length 5 signed gives four digits.
    {.name = "SignAndFourDigitsPass",
     .length = 5,
     .type = 'N',
     .sign = 'Y',
     .init = 'I',
     .script = keys({"-1234"}),
     .result = 0,
     .buffer = "-1234"},
    {.name = "FiveDigitsAreTooLargeAndTheCursorStepsBack",
     .length = 5,
     .type = 'N',
     .sign = 'Y',
     .init = 'I',
     .script = keys({"12345", "6", KEY_ENTER}),
     .result = 13,
     .buffer = "12346",
     .messages = {TOO_LARGE, TOO_LARGE}},
    {.name = "UpRunsTheCheckAndIsDroppedWhenItFails",
     .length = 5,
     .type = 'N',
     .sign = 'Y',
     .text = "12345",
     .script = keys({KEY_UP, KEY_ENTER}),
     .result = 13,
     .buffer = "12345",
     .messages = {TOO_LARGE}},
    {.name = "UpEndsWhenTheCheckPasses",
     .length = 5,
     .type = 'N',
     .sign = 'Y',
     .text = "-1234",
     .script = keys({KEY_UP}),
     .result = KEY_UP,
     .buffer = "-1234"},
    // Length 8, two decimals: five digits before the point.
    {.name = "FiveDigitsPointTwoDecimalsPass",
     .length = 8,
     .type = 'N',
     .decimals = 2,
     .init = 'I',
     .script = keys({"12345.12"}),
     .result = 0,
     .buffer = "12345.12"},
    {.name = "SixDigitsAreTooLarge",
     .length = 8,
     .type = 'N',
     .decimals = 2,
     .text = "123456",
     .script = keys({KEY_DOWN, KEY_ENTER}),
     .result = 13,
     .buffer = "123456",
     .messages = {TOO_LARGE}},
    {.name = "ThreeDecimalsAreTooMany",
     .length = 8,
     .type = 'N',
     .decimals = 2,
     .text = "1.123",
     .script = keys({KEY_DOWN, KEY_ENTER}),
     .result = 13,
     .buffer = "1.123",
     .messages = {"2 DECIMAL PLACE(S) MAXIMUM"}},
    {.name = "TwoPointsAreRefused",
     .length = 8,
     .type = 'N',
     .decimals = 2,
     .text = "1.2.3",
     .script = keys({KEY_DOWN, KEY_ENTER}),
     .result = 13,
     .buffer = "1.2.3",
     .messages = {"ONLY ONE DECIMAL POINT ALLOWED"}},
    {.name = "PointInTheLastSlotPasses",
     .length = 4,
     .type = 'N',
     .decimals = 1,
     .init = 'I',
     .script = keys({"12", KEY_RIGHT, "."}),
     .result = 0,
     .buffer = std::string("12\0.", 4)},
    {.name = "NineDecimalsShowTheirDigit",
     .length = 12,
     .type = 'N',
     .decimals = 9,
     .text = "1.1234567890",
     .script = keys({KEY_DOWN, KEY_ENTER}),
     .result = 13,
     .buffer = "1.1234567890",
     .messages = {"9 DECIMAL PLACE(S) MAXIMUM"}},
    // The tidy-up of a numeric field.
    {.name = "BlanksOnlyBecomeZero",
     .length = 3,
     .type = 'N',
     .sign = 'Y',
     .text = "   ",
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = std::string("0\0 ", 3)},  // only the second byte becomes NUL
    {.name = "LeadingBlanksGo",
     .length = 5,
     .type = 'N',
     .text = "  12",
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = "12"},
    {.name = "BlanksBeforeNulsLeaveTheFieldEmpty",
     .length = 4,
     .type = 'N',
     .text = "  ",
     .script = keys({KEY_ENTER}),
     .result = 13,
     .buffer = ""},
    {.name = "PlainIntegerIsNeverCheckedOnLeaving",
     .length = 4,
     .type = 'N',
     .text = "12",
     .script = keys({KEY_DEL, KEY_DEL, KEY_UP}),
     .result = KEY_UP,
     .buffer = ""},
    {.name = "SignedIntegerIsTidiedOnLeaving",
     .length = 4,
     .type = 'N',
     .sign = 'Y',
     .text = "12",
     .script = keys({KEY_DEL, KEY_DEL, KEY_UP}),
     .result = KEY_UP,
     .buffer = "0"},
};

// Holds nothing of its own; each run builds its machine inside the test body, so no screen or
// keyboard state passes from run to run.
class FieldScript : public testing::TestWithParam<FieldRun> {};

// Reads the 80 x 25 page as words, character in the low byte and attribute in the high byte. A
// cell is two bytes, so the last one, 1999, lies at offset 3998. The reads go to the emulated
// memory, so a machine has to exist when this is called.
std::vector<uint16_t> page() {
  std::vector<uint16_t> cells;
  for (uint16_t cell = 0; cell < 2000; ++cell) cells.push_back(far_read16(0xB800, cell * 2));
  return cells;
}

// Cuts trailing blanks only. For "NUMERIC FIELD ONLY" padded to 80 the last other character is at
// 17, so everything from 18 goes. A row of blanks gives npos, which wraps to 0 when 1 is added,
// and the result is empty.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// The order matters: fill the page, record it, run the field, then compare. Anything written
// between the record and the comparison counts as the field's doing.
TEST_P(FieldScript, EndsWithItsKeyTextAndScreen) {
  const FieldRun& run = GetParam();
  emu::Machine machine({});
  scr_detect();
  // Cell 0 is 0x1E61, an 'a' in attribute 1E, and the letters repeat after 26 cells. As 80 is no
  // multiple of 26, each row starts two letters further on than the one above, so text moved by a
  // column or a row shows up as well as text overwritten. The pattern has no blanks, so a padded
  // message can never equal the status row it covers.
  for (uint16_t cell = 0; cell < 2000; ++cell) {
    far_write16(0xB800, cell * 2, static_cast<uint16_t>(('a' + cell % 26) | (0x1E << 8)));
  }
  std::vector<uint16_t> before = page();
  std::string original_status = machine.video.row_text(24);

  // Sized for whichever is longer, field or starting text, plus a NUL. "ABCDEFG" in a field of 3
  // needs 8 bytes; with only length + 1 the copy below would run past the end.
  std::vector<char> buffer(std::max<std::size_t>(run.length + 1, run.text.size() + 1), '\0');
  std::copy(run.text.begin(), run.text.end(), buffer.begin());
  // Registers itself with the machine, so it has to be in place before field_edit asks for its
  // first key.
  KeyScript script(machine, run.script);
  KeyCode result = field_edit(run.row, run.column, run.length, static_cast<uint8_t>(run.type),
                              static_cast<uint8_t>(run.sign), run.decimals, buffer.data(),
                              static_cast<uint8_t>(run.init));

  EXPECT_EQ(result, run.result);
  std::string expected = run.buffer;
  // Pads with NULs to the whole field and its closing byte: "ab" in a field of 5 becomes six
  // bytes. Characters left behind after a delete therefore fail the comparison.
  expected.resize(run.length + 1, '\0');
  // Built with a length, not as a C string, so that bytes after an inner NUL are compared too.
  // Bytes beyond length + 1, which only an overlong starting text has, are not looked at.
  EXPECT_EQ(std::string(buffer.data(), run.length + 1), expected);
  // Keys left over mean that the field ended earlier than the run expects, even if its text
  // happens to match.
  EXPECT_EQ(script.keys_left(), 0u);

  std::vector<std::string> messages;
  // A message is seen at the key request after the key that caused it. With "12345", "6", Enter in
  // a signed field of 5, the request for "6" finds the first message and the request for Enter the
  // second.
  for (const qz5test::Snapshot& snapshot : script.snapshots()) {
    if (snapshot.status_row() != original_status)
      messages.push_back(trimmed(snapshot.status_row()));
  }
  EXPECT_EQ(messages, run.messages);
  // One beep goes with each message. The count also catches a refusal on the very last key, which
  // no later snapshot could show.
  EXPECT_EQ(machine.ports.tones().size(), run.messages.size());

  // The field shows its slots (blanks for a secret one) in N; all else is as
  // it was, the status row included.
  bool secret = (run.type & 0x5F) == 'S';
  std::vector<uint16_t> after = page();
  for (uint16_t cell = 0; cell < 2000; ++cell) {
    // Unsigned on purpose: at row 11, column 47 the first slot is cell 10 * 80 + 46 = 846, which
    // gives 0, while cell 845 wraps to a huge number. The single comparison below thus rules out
    // cells on both sides of the field.
    unsigned slot = cell - ((run.row - 1) * 80u + run.column - 1);
    if (slot < run.length) {
      // Empty slots, and all slots of a secret field, hold character 0 and not a space. The cast
      // keeps a character above 0x7F from spreading its sign into the attribute byte.
      uint8_t shown = secret ? 0 : static_cast<uint8_t>(expected[slot]);
      // 0x47 is the N attribute, so an 'A' is expected as 0x4741.
      EXPECT_EQ(after[cell], shown | 0x4700) << "slot " << slot;
    } else {
      // Stops at the first changed cell, as one stray write often comes with hundreds. Cells 1920
      // to 1999 are the status row, so a message still standing at the end fails here.
      ASSERT_EQ(after[cell], before[cell]) << "cell " << cell;
    }
  }
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Runs, FieldScript, testing::ValuesIn(runs),
                         [](const auto& instance) { return std::string(instance.param.name); });
