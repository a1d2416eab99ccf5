#include "bios/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A screen row's characters by their lead bytes: one to four bytes each.
TEST(Utf8Characters, SplitsATextByItsLeadBytes) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"ab", {"a", "b"}},
      {"a\xC3\xA9z", {"a", "\xC3\xA9", "z"}},                       // two bytes
      {"\xE2\x95\x94\xE2\x95\x90", {"\xE2\x95\x94", "\xE2\x95\x90"}},  // frame characters
      {"\xF0\x9F\x98\x80!", {"\xF0\x9F\x98\x80", "!"}},             // four bytes
      {"\x80x", {"\x80", "x"}},                                     // a stray continuation
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::string> got;
    for (const std::string_view character : emu::utf8_characters(text)) got.emplace_back(character);
    EXPECT_EQ(got, expected) << text;
  }
}

// What cp437_to_utf8 makes splits back into one character per byte.
TEST(Utf8Characters, GivesOneCharacterPerCodePageByte) {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  EXPECT_EQ(emu::utf8_characters(emu::cp437_to_utf8(bytes)).size(), bytes.size());
}

}  // namespace
