// `qz5-pack unpack`: a packed file expanded under its stored name and stamp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "codec_run.h"
#include "errors.h"

namespace qz5pack {

struct UnpackOptions {
  std::filesystem::path packed;          // "-": standard input
  std::filesystem::path directory = ".";  // "-": the bytes to standard output
  Method method = Method::lzw;
  bool force = false;
  // When set, the expansion stops with an ExpansionTooLarge once it holds
  // more bytes than this.
  std::optional<uint64_t> limit;
};


// Gives the path of the expanded file (empty for standard output). Throws
// ToolError on failure; nothing of the expanded file is left then.
std::filesystem::path unpack(const UnpackOptions& options);

}  // namespace qz5pack
