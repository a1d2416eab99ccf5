// A trace of the program's DOS and BIOS calls: one line per call, its
// service, arguments and result, for a developer or a curious user. The
// seam builds a line only when the machine has a trace, so it costs
// nothing when off.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace emu {

class Trace {
 public:
  explicit Trace(std::ostream& out) : out_(out) {}

  // "int 21h/3Dh open: "A:\README.TXT" access=00h -> handle=5"
  void call(std::string_view service, std::string_view arguments, std::string_view result);
  void flush() { out_.flush(); }

  // Argument and result texts.
  static std::string text(const char* text);  // quoted, control characters as \xNN
  static std::string hex(uint32_t value, int digits = 2);  // "3Dh", "0B800h"
  static std::string error(uint16_t error);                // "ok" or "error 2"

 private:
  std::ostream& out_;
};

// The current machine's trace, or nullptr when it is off.
Trace* current_trace();

}  // namespace emu
