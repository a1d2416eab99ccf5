/*
 * Checks 8.3 names and turns them into blank-padded templates of 11 characters, which are compared
 * position by position. to_template neither validates nor changes case, so is_valid and upper have
 * to be applied beforehand where they matter. The device and program tests work on the plain text
 * of a name and ignore case.
 */
#include "dos/dos_names.h"

#include <algorithm>

namespace emu::dosname {

namespace {

bool is_name_char(unsigned char c, bool wildcards) {
  if (c >= 0x80) return true;  // code page letters
  if (c <= ' ') return false;
  if (c == '*' || c == '?') return wildcards;
  // The dot is in the list too, which is what refuses a second one: "A.B.C" leaves "B.C" as its
  // extension.
  static constexpr std::string_view forbidden = "\"+,./:;<=>[\\]|";
  return forbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

bool is_valid_part(std::string_view part, size_t max_length, bool wildcards) {
  if (part.empty() || part.size() > max_length) return false;
  return std::all_of(part.begin(), part.end(), [wildcards](char c) {
    return is_name_char(static_cast<unsigned char>(c), wildcards);
  });
}

// Copies one part into its field of the template, '*' filling the rest.
void fill_field(std::string_view part, char* field, size_t width) {
  size_t i = 0;
  for (; i < part.size() && i < width; ++i) {
    if (part[i] == '*') break;
    field[i] = part[i];
  }
  const char rest = (i < part.size() && part[i] == '*') ? '?' : ' ';
  for (; i < width; ++i) field[i] = rest;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Letters from 80h up stay as they are, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool is_valid(std::string_view name, bool wildcards) {
  // "README." is refused, since a dot must be followed by an extension.
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return is_valid_part(name, 8, wildcards);
  return is_valid_part(name.substr(0, dot), 8, wildcards) &&
         is_valid_part(name.substr(dot + 1), 3, wildcards);
}

Template to_template(std::string_view name) {
  Template result;
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base == "." || base.empty()) {  // the "." and ".." entries of a directory
    fill_field(name, result.data(), 8);
    fill_field("", result.data() + 8, 3);
    return result;
  }
  // "*" alone leaves a blank extension and so finds only names without one; "*.*" gives eleven
  // '?'.
  fill_field(base, result.data(), 8);
  fill_field(extension, result.data() + 8, 3);
  return result;
}

bool matches(const Template& pattern, const Template& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '?' also matches a padding blank, so "A?.TXT" finds "A.TXT".
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool is_device(std::string_view name) {
  static constexpr std::array<std::string_view, 12> devices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  // Cut at the first dot, so "con.txt" is the device CON.
  const std::string base = upper(name.substr(0, name.find('.')));
  return std::find(devices.begin(), devices.end(), base) != devices.end();
}

bool is_executable(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = upper(name.substr(dot + 1));
  return extension == "COM" || extension == "EXE" || extension == "BAT";
}

}  // namespace emu::dosname
