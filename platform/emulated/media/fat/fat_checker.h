// The host's FAT file system checker, run read-only on a volume file.
#pragma once

#include <filesystem>
#include <string>

namespace emu {

// What fsck.fat -n (which changes nothing) finds wrong with the volume
// file, in its own words; empty when nothing.
std::string fat_checker_findings(const std::filesystem::path& volume);

}  // namespace emu
