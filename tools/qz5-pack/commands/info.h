// `qz5-pack info`: whether each file is packed, its stored name and stamp.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace qz5pack {

// One line per file on out, or one JSON document; failures go to err (and
// into the document). "-" is standard input. False when any failed.
bool info(const std::vector<std::filesystem::path>& files, bool json, std::ostream& out,
          std::ostream& err);

}  // namespace qz5pack
