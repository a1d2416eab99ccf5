// Writing a diskette image with mtools: formatting it, checking that files
// fit, and copying them on with their dates and read-only bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/fat/fat_geometry.h"

namespace qz5pack {

// Formats a new image of the size (KB) with no volume label and a serial
// number of its own, so that the same files give the same image. Gives
// the layout that mformat chose.
emu::FatGeometry format_image(const std::filesystem::path& image, unsigned kb, uint32_t serial);

// The layout mformat gives a diskette of the size, read from a scratch
// image.
emu::FatGeometry format_geometry(unsigned kb);

// Copies the host files to the image's root under their own names, with
// their modification times, and marks the read-only ones.
void copy_to_image(const std::filesystem::path& image,
                   const std::vector<std::filesystem::path>& files,
                   const std::vector<std::string>& read_only_names);

}  // namespace qz5pack
