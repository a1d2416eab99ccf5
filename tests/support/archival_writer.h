// A small writer of archival diskette images for the tests, after the
// formats' public descriptions: ImageDisk and uncompressed TeleDisk files
// from a raw image, with a chosen sector order, filled sectors kept as one
// byte, and sectors marked bad or left out of their track.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

namespace qz5test {

struct ArchivalLayout {
  uint32_t cylinders = 80;
  uint32_t heads = 2;
  uint32_t per_track = 18;
};

// The layout of a raw diskette image of kb KB (360, 720, 1200, 1440).
ArchivalLayout layout_of_kb(unsigned kb);

struct ArchivalOptions {
  unsigned interleave = 1;    // sector n + 1 follows n this many places on
  std::set<uint32_t> bad;     // sector numbers (DOS's) marked as failing
  std::set<uint32_t> missing; // sector numbers left out of their track
};

std::vector<uint8_t> image_disk_file(const std::vector<uint8_t>& raw, const ArchivalLayout& layout,
                                     const ArchivalOptions& options = {});
std::vector<uint8_t> tele_disk_file(const std::vector<uint8_t>& raw, const ArchivalLayout& layout,
                                    const ArchivalOptions& options = {});

// Writes the bytes to a new file (or over one).
void write_bytes_to(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The CRC of TeleDisk headers: polynomial A097h, from 0.
uint16_t tele_disk_crc(const uint8_t* bytes, size_t count);

}  // namespace qz5test
