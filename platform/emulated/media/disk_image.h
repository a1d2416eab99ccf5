// A diskette image as a drive's medium. Its files are read out with mtools
// into a private directory, with their DOS names, dates and attributes kept
// the way the emulated DOS keeps them for host files; the directory goes
// away with the object. The medium itself is never written.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace emu {

// An image that cannot be read as a diskette; the text names the image. It
// is a medium the machine cannot be given, as a missing directory is.
class DiskImageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A medium given as a file rather than a directory is an image.
bool is_image_medium(const std::filesystem::path& medium);

class DiskImage {
 public:
  // Reads the image out; throws DiskImageError when it is damaged, not a FAT
  // diskette, or mtools cannot read it.
  explicit DiskImage(const std::filesystem::path& image);
  ~DiskImage();
  DiskImage(const DiskImage&) = delete;
  DiskImage& operator=(const DiskImage&) = delete;

  const std::filesystem::path& image() const { return image_; }
  // The directory that holds the image's files (canonical).
  const std::filesystem::path& root() const { return root_; }
  // Removes the files read out now, for a process about to be replaced.
  void release();

 private:
  void read_out();
  std::filesystem::path image_;
  std::filesystem::path root_;
};

}  // namespace emu
