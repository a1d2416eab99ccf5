/*
 * Checks how the text of a key script turns into BIOS key words, with the scan code in the high
 * byte and the character in the low one. Tables of cases go through parse_key_script: plain text
 * and mixed scripts, then the keys named in angle brackets, then faulty scripts, which must throw
 * a KeyScriptError that tells what is wrong. The tests share no state and can run in any order.
 */
#include "key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using frontend::KeyScriptError;
using frontend::parse_key_script;

namespace {

struct ScriptCase {
  std::string script;
  std::vector<uint16_t> words;
};

TEST(KeyScript, GivesBiosWordsWithTheirScanCodes) {
  // A doubled '<' types one '<', so "<<Enter>" is seven plain characters and not the Enter key.
  // Shift changes only the low byte: 'a' is 1E61h and 'A' is 1E41h.
  const ScriptCase cases[] = {
      {"", {}},
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"b:", {0x3062, 0x273A}},
      {"D\\QZ", {0x2044, 0x2B5C, 0x1051, 0x2C5A}},
      {" 1=/", {0x3920, 0x0231, 0x0D3D, 0x352F}},
      {"<<", {0x333C}},
      {"<<Enter>", {0x333C, 0x1245, 0x316E, 0x1474, 0x1265, 0x1372, 0x343E}},
      {">", {0x343E}},
      {"\t", {0x0F09}},
      {"x\ny\r\n", {0x2D78, 0x1579}},  // line ends are skipped
      {"\xC3\xA9", {0x0082}},          // é, typed with Alt and the keypad
      {"<Enter><Esc>", {0x1C0D, 0x011B}},
      {"c:\\x<Tab><Up>", {0x2E63, 0x273A, 0x2B5C, 0x2D78, 0x0F09, 0x4800}},
  };
  for (const ScriptCase& c : cases) {
    EXPECT_EQ(parse_key_script(c.script), c.words) << "script: " << c.script;
  }
}

TEST(KeyScript, KnowsEveryNamedKey) {
  // Keys without a character have a low byte of 0, which is all that parts Shift-Tab from Tab. A
  // Ctrl letter gives its place in the alphabet: O is the 15th, so 0Fh.
  const std::pair<const char*, uint16_t> names[] = {
      {"Enter", 0x1C0D},     {"Esc", 0x011B},      {"Tab", 0x0F09},    {"Shift-Tab", 0x0F00},
      {"Backspace", 0x0E08}, {"Up", 0x4800},       {"Down", 0x5000},   {"Left", 0x4B00},
      {"Right", 0x4D00},     {"Home", 0x4700},     {"End", 0x4F00},    {"Ins", 0x5200},
      {"Del", 0x5300},       {"Ctrl-End", 0x7500}, {"PgUp", 0x4900},   {"PgDn", 0x5100},
      {"F1", 0x3B00},        {"F2", 0x3C00},       {"F5", 0x3F00},     {"F9", 0x4300},
      {"F10", 0x4400},       {"Ctrl-O", 0x180F},   {"Ctrl-T", 0x1414}, {"Ctrl-U", 0x1615},
  };
  for (const auto& [name, word] : names) {
    EXPECT_EQ(parse_key_script(std::string("<") + name + ">"), std::vector<uint16_t>{word}) << name;
  }
}

TEST(KeyScript, RefusesFaultsWithTheirPlace) {
  // Places count from 1, so the '<' in "ab<Foo>" is character 3. A line end or another '<' before
  // the '>' leaves the first '<' unclosed.
  const std::pair<std::string, std::string> cases[] = {
      {"ab<Foo>", "character 3: unknown key <Foo>"},
      {"<enter>", "unknown key <enter>"},  // names are written as listed
      {"<>", "unknown key <>"},
      {"<F11>", "unknown key <F11>"},
      {"<Enter", "character 1: '<' without a closing '>'"},
      {"<Ent\ner>", "'<' without a closing '>'"},
      {"x<a<Enter>", "character 2: '<' without a closing '>'"},
      {"\x01", "control character"},
      {"\x7F", "control character"},
      {"a\xFF", "character 2: not valid UTF-8"},
      {"\xC3", "not valid UTF-8"},
      {"\xE2\x82\xAC", "cannot type"},  // the euro sign is not in code page 437
  };
  for (const auto& [script, message] : cases) {
    try {
      parse_key_script(script);
      ADD_FAILURE() << "accepted: " << script;
    } catch (const KeyScriptError& error) {
      // The expected text need only be part of the message, so some cases leave out the place.
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos)
          << "script: " << script << " message: " << error.what();
    }
  }
}

}  // namespace
