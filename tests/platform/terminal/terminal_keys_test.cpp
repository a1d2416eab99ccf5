/*
 * Checks how bytes from a terminal become key presses: BIOS key words, or the request for the next
 * diskette. Bytes go in through feed and keys come out one by one through take, whose argument
 * says whether the bytes so far are all there will be. With false, an unfinished sequence stays
 * pending and take gives nothing; with true, it is settled at once. The table test decodes whole
 * strings the second way, and the later tests feed pieces to check the waiting itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.h"

using frontend::TerminalKey;
using frontend::TerminalKeys;

namespace {

// The high byte is the scan code and the low byte the character: 0x1E61 is the A key with 'a'
// (0x61). Keys without a character, such as the arrows, have 0 in the low byte.
constexpr TerminalKey word(uint16_t w) {
  return {TerminalKey::Kind::bios_word, w};
}
constexpr TerminalKey next_medium{TerminalKey::Kind::next_medium, 0};

// Taking with true settles a trailing Esc or a cut sequence, so the loop ends when take returns an
// empty optional and no byte is left waiting for more.
std::vector<TerminalKey> decode_all(const std::string& bytes) {
  TerminalKeys keys;
  keys.feed(bytes);
  std::vector<TerminalKey> out;
  while (auto key = keys.take(true)) out.push_back(*key);
  return out;
}

struct SequenceCase {
  const char* what;
  std::string bytes;
  std::vector<TerminalKey> keys;
};

// Several cases end in an ordinary key to show that decoding picks up again right behind a
// sequence that was dropped or modified. After three forms of Ctrl-End (0x7500) a plain End must
// give 0x4F00 again.
TEST(TerminalKeys, SequencesOfTheCommonTerminals) {
  // Some strings are split in two, as with Esc and "a", because a hex escape in C++ takes in every
  // hex digit that follows it.
  const SequenceCase cases[] = {
      {"xterm arrows",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {word(0x4800), word(0x5000), word(0x4D00), word(0x4B00)}},
      {"application arrows", "\x1bOA\x1bOD", {word(0x4800), word(0x4B00)}},
      {"xterm Home End",
       "\x1b[H\x1b[F\x1bOH\x1bOF",
       {word(0x4700), word(0x4F00), word(0x4700), word(0x4F00)}},
      {"VT editing keys",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {word(0x4700), word(0x5200), word(0x5300), word(0x4F00), word(0x4900), word(0x5100)}},
      {"rxvt Home End", "\x1b[7~\x1b[8~", {word(0x4700), word(0x4F00)}},
      {"Ctrl-End",
       "\x1b[1;5F\x1b[4;5~\x1b[8^\x1b[F",
       {word(0x7500), word(0x7500), word(0x7500), word(0x4F00)}},
      {"Shift-End is End", "\x1b[1;2F", {word(0x4F00)}},
      {"Shift-Tab", "\x1b[Z", {word(0x0F00)}},
      {"xterm F1-F4",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {word(0x3B00), word(0x3C00), word(0x3D00), word(0x3E00)}},
      {"VT F1-F5", "\x1b[11~\x1b[15~", {word(0x3B00), word(0x3F00)}},
      {"F6-F10",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {word(0x4000), word(0x4100), word(0x4200), word(0x4300), word(0x4400)}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[E", {word(0x3B00), word(0x3F00)}},
      {"F12 is the hot-key", "\x1b[24~", {next_medium}},
      {"F11 means nothing", "\x1b[23~a", {word(0x1E61)}},
      {"Enter as CR or LF", "\r\n", {word(0x1C0D), word(0x1C0D)}},
      {"Backspace as DEL or BS", "\x7f\x08", {word(0x0E08), word(0x0E08)}},
      {"Tab", "\t", {word(0x0F09)}},
      {"Ctrl-O Ctrl-T Ctrl-U", "\x0f\x14\x15", {word(0x180F), word(0x1414), word(0x1615)}},
      // Reaches the front end only while a DOS program takes it from the terminal.
      {"Ctrl-C", "\x03", {word(0x2E03)}},
      {"printable", "aZ:\\", {word(0x1E61), word(0x2C5A), word(0x273A), word(0x2B5C)}},
      {"UTF-8 to code page 437", "\xC3\xA9\xC3\x84", {word(0x0082), word(0x008E)}},
      {"a character outside code page 437",
       "\xE2\x82\xAC"
       "b",
       {word(0x3062)}},
      {"Esc then a letter",
       "\x1b"
       "a",
       {word(0x011B), word(0x1E61)}},
      {"two Escs", "\x1b\x1b", {word(0x011B), word(0x011B)}},
      {"unknown CSI dropped", "\x1b[99~\x1b[5;3Xq", {word(0x1071)}},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(decode_all(c.bytes), c.keys) << c.what;
}

// F12 arrives here in four pieces, and each take before the last piece must return nothing without
// losing the bytes already fed.
TEST(TerminalKeys, WaitsForTheRestOfASequence) {
  TerminalKeys keys;
  keys.feed("\x1b");
  EXPECT_FALSE(keys.take(false));
  keys.feed("[");
  EXPECT_FALSE(keys.take(false));
  keys.feed("2");
  EXPECT_FALSE(keys.take(false));
  keys.feed("4~");
  EXPECT_EQ(keys.take(false), next_medium);
  // The same holds for a character of two UTF-8 bytes: the first alone gives no key, and both
  // together give 0x82, its place in code page 437, with scan code 0.
  keys.feed("\xC3");
  EXPECT_FALSE(keys.take(false));
  keys.feed("\xA9");
  EXPECT_EQ(keys.take(false), word(0x0082));
  EXPECT_FALSE(keys.has_pending_bytes());
}

TEST(TerminalKeys, ALoneEscIsTheEscKeyOnceNoMoreBytesCome) {
  TerminalKeys keys;
  keys.feed("\x1b");
  EXPECT_FALSE(keys.take(false));
  EXPECT_TRUE(keys.has_pending_bytes());
  // Only the caller can tell a lone Esc from the start of a sequence, so the same pending byte
  // gives nothing with false and the Esc key with true.
  EXPECT_EQ(keys.take(true), word(0x011B));
  // A sequence cut short is dropped, not taken as Esc and letters.
  keys.feed("\x1b[1;");
  EXPECT_FALSE(keys.take(true));
  EXPECT_FALSE(keys.has_pending_bytes());
}

}  // namespace
