// `qz5-pack pack`: a file packed as the installer expands it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "codec_run.h"

namespace qz5pack {

struct PackOptions {
  std::filesystem::path source;       // "-": standard input
  std::filesystem::path destination;  // "-": standard output
  std::optional<std::string> name;
  std::optional<std::string> stamp;  // "YYYY-MM-DD HH:MM:SS", local time
  Method method = Method::lzw;
  bool force = false;
  bool progress = true;  // a bar on standard error, when it is a terminal
};

// Throws ToolError on failure; nothing of the destination is left then.
void pack(const PackOptions& options);

}  // namespace qz5pack
