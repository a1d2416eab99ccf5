// Any text as a key script: the parser gives keys or refuses with a
// KeyScriptError that names a character of the script; nothing else may
// escape. The keys it gives, written out again as a script (typed
// characters as themselves, the others by their names), parse to the same
// keys.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bios/bios_keys.h"
#include "bios/cp437.h"
#include "key_script.h"

namespace {

// Every key a script can name, by its word.
const std::map<uint16_t, std::string>& names_by_word() {
  static const std::map<uint16_t, std::string> names = [] {
    std::vector<std::string> candidates = {
        "Enter", "Esc", "Tab", "Shift-Tab", "Backspace", "Up",   "Down", "Left",      "Right",
        "Home",  "End", "Ins", "Del",       "Ctrl-End",  "PgUp", "PgDn", "Ctrl-Break"};
    for (int f = 1; f <= 12; ++f) candidates.push_back("F" + std::to_string(f));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      candidates.push_back(std::string("Ctrl-") + letter);
    }
    std::map<uint16_t, std::string> by_word;
    for (const std::string& name : candidates) {
      if (const auto word = emu::bios_word_for_name(name)) by_word.emplace(*word, name);
    }
    return by_word;
  }();
  return names;
}

void check(bool condition) {
  if (!condition) std::abort();
}

std::string script_of(const std::vector<uint16_t>& words) {
  std::string script;
  for (const uint16_t word : words) {
    const auto character = static_cast<uint8_t>(word & 0xFF);
    if (character == '<' && emu::bios_word_for_char('<') == word) {
      script += "<<";
    } else if ((character >= 0x20 && character != 0x7F) &&
               emu::bios_word_for_char(character) == word) {
      emu::append_utf8(script, emu::cp437_to_unicode(character));
    } else {
      const auto named = names_by_word().find(word);
      check(named != names_by_word().end());  // a key no script could give
      script += "<" + named->second + ">";
    }
  }
  return script;
}

// "key script, character N: ..." with N a character of the script.
void check_refusal(const std::string& message, std::size_t script_size) {
  const std::string lead = "key script, character ";
  check(message.rfind(lead, 0) == 0);
  const std::size_t colon = message.find(": ", lead.size());
  check(colon != std::string::npos && colon > lead.size());
  const std::string number = message.substr(lead.size(), colon - lead.size());
  check(number.find_first_not_of("0123456789") == std::string::npos && number.size() < 12);
  const unsigned long position = std::stoul(number);
  check(position >= 1 && position <= script_size);
  check(message.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::vector<uint16_t> words;
  try {
    words = frontend::parse_key_script(script);
  } catch (const frontend::KeyScriptError& error) {
    check_refusal(error.what(), size);
    return 0;
  }
  check(words.size() <= size);
  const std::string again = script_of(words);
  check(frontend::parse_key_script(again) == words);
  return 0;
}
