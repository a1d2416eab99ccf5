// qz5-key-words SCRIPT: writes the keys of a key script as BIOS key words
// (two bytes each, character first, then scan code) to standard output,
// for a key feeder on a real DOS. <F12>, the key that changes the
// diskette in the terminal, becomes the word FFFEh: the feeder changes the
// diskette there. A faulty script ends with a message and status 2.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "key_script.h"

namespace {

constexpr uint16_t kChangeDiskette = 0xFFFE;
constexpr std::string_view kNextDiskette = "<F12>";

// The script's keys, each <F12> (not one written as <<F12>) as the change.
std::vector<uint16_t> key_words(std::string_view script) {
  std::vector<uint16_t> words;
  size_t piece = 0;
  for (size_t at = 0; at < script.size(); ++at) {
    if (script.substr(at, 2) == "<<") {
      ++at;
    } else if (script.substr(at, kNextDiskette.size()) == kNextDiskette) {
      const std::vector<uint16_t> before = frontend::parse_key_script(script.substr(piece, at - piece));
      words.insert(words.end(), before.begin(), before.end());
      words.push_back(kChangeDiskette);
      at += kNextDiskette.size() - 1;
      piece = at + 1;
    }
  }
  const std::vector<uint16_t> rest = frontend::parse_key_script(script.substr(piece));
  words.insert(words.end(), rest.begin(), rest.end());
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qz5-key-words SCRIPT\n";
    return 2;
  }
  try {
    for (const uint16_t word : key_words(argv[1])) {
      std::putchar(word & 0xFF);
      std::putchar(word >> 8);
    }
  } catch (const frontend::KeyScriptError& error) {
    std::cerr << "qz5-key-words: " << error.what() << "\n";
    return 2;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
