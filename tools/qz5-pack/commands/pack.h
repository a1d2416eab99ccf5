// The subcommands of qz5-pack. Each throws ToolError on failure.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "codec_run.h"

namespace qz5pack {

struct PackOptions {
  std::filesystem::path source;
  std::filesystem::path destination;
  std::optional<std::string> name;
  std::optional<std::string> stamp;  // "YYYY-MM-DD HH:MM:SS", local time
  Method method = Method::lzw;
  bool force = false;
};

struct UnpackOptions {
  std::filesystem::path packed;
  std::filesystem::path directory = ".";
  Method method = Method::lzw;
  bool force = false;
};

void pack(const PackOptions& options);
// Gives the path of the expanded file.
std::filesystem::path unpack(const UnpackOptions& options);
// One line per file on out; failures go to err. False when any failed.
bool info(const std::vector<std::filesystem::path>& files, std::ostream& out, std::ostream& err);

}  // namespace qz5pack
