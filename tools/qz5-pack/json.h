// The little of JSON the subcommands write for scripts.
#pragma once

#include <string>

namespace qz5pack {

// The text as a JSON string, quoted, with every byte outside printable
// ASCII escaped as \u00HH.
std::string json_string(const std::string& text);
// The text as a JSON string, or null when it is empty.
std::string json_string_or_null(const std::string& text);

}  // namespace qz5pack
