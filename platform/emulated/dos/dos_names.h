// DOS file names: the 8.3 form, its characters, wildcards and device names.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace emu::dosname {

// A name in directory-entry form: 8 characters of name and 3 of extension,
// padded with blanks; '?' stands for any character.
using Template = std::array<char, 11>;

std::string upper(std::string_view text);

// True for a name DOS accepts for a file or directory: 1 to 8 characters, an
// optional dot and 1 to 3 characters, none of them forbidden. With
// wildcards, '*' and '?' are accepted as well.
bool is_valid(std::string_view name, bool wildcards = false);

// The directory-entry form of a valid name; '*' fills the rest of its part
// with '?'.
Template to_template(std::string_view name);

bool matches(const Template& pattern, const Template& name);
bool has_wildcards(std::string_view name);

// CON, PRN, AUX, NUL, COM1 to COM4, LPT1 to LPT3 and CLOCK$, with any
// extension: DOS takes these for its devices.
bool is_device(std::string_view name);

// A program DOS can start: .COM, .EXE or .BAT.
bool is_executable(std::string_view name);

}  // namespace emu::dosname
