/*
 * Formats one line per call and the texts that go into it. The text helpers are static and build
 * strings without touching the stream.
 */
#include "trace.h"

#include <cstdio>

namespace emu {

void Trace::call(std::string_view service, std::string_view arguments, std::string_view result) {
  out_ << service << ':';
  if (!arguments.empty()) out_ << ' ' << arguments;
  out_ << " -> " << result << '\n';
}

std::string Trace::text(const char* text) {
  if (text == nullptr) return "(null)";
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    // Quotes are escaped too, so the closing one is unambiguous; bytes from 80h up pass unchanged.
    if (byte < 0x20 || byte == 0x7F || byte == '"') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += *c;
    }
  }
  return quoted + "\"";
}

std::string Trace::hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  // A leading letter gets a zero, so B8h becomes 0B8h and reads as a number.
  if (text[0] >= 'A' && text[0] <= 'F') return "0" + std::string(text);
  return text;
}

std::string Trace::error(uint16_t error) {
  return error == 0 ? "ok" : "error " + std::to_string(error);
}

}  // namespace emu
