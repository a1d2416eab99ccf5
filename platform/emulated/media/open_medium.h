// The one place where a drive's medium is made from what the user gave: a
// host folder, a diskette image (drives A: and B:) or a hard-disk image
// (C: to Z:). Callers see only the Medium interface.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "media/medium.h"

namespace emu {

// The medium of the drive on the host path: a file is an image, anything
// else a folder (one that is not there yet reads as a drive with no
// medium in it). Throws DiskImageError naming the path and why it cannot
// be used. A hard-disk image's check begins here and is waited for by
// ready().
std::shared_ptr<Medium> open_medium(char drive, const std::filesystem::path& path);

using DriveMedia = std::map<char, std::vector<std::shared_ptr<Medium>>>;

// Every drive's media by open_medium, the hard disks first, so that their
// checks run while the diskettes are read. One image file (links followed)
// can be one hard-disk drive only; a second is refused naming the first.
DriveMedia open_media(const std::map<char, std::vector<std::filesystem::path>>& drives);

}  // namespace emu
