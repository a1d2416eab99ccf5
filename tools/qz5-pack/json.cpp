/*
 * Writes text as JSON strings in plain ASCII, working byte by byte.
 */
#include "json.h"

#include <cstdio>

namespace qz5pack {

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_string_or_null(const std::string& text) {
  return text.empty() ? "null" : json_string(text);
}

}  // namespace qz5pack
