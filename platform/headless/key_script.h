// Key scripts: the keys of a headless run written as text. Ordinary
// characters stand for themselves, special keys are named in angle brackets
// (<Enter>, <F1>, <Ctrl-End>, ...), and << is a plain <. Line ends are
// skipped, so a script may be spread over several lines.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The script's keys as BIOS words, in order. Throws KeyScriptError naming
// the fault and where it stands.
std::vector<uint16_t> parse_key_script(std::string_view script);

}  // namespace frontend
