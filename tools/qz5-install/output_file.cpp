/*
 * Opens a file the user asked for, after making sure it is no part of a drive, and streams text
 * into it through a 64 KB buffer. The constructor first checks the path against the drives'
 * folders, then the opened descriptor against their images, and empties the file only once both
 * have passed. The stream borrows that descriptor, so the OutputFile has to outlive it. A failed
 * write shows in error() and in a flush, not in the output calls themselves.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "options.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Whether path lies inside folder, both with links resolved.
bool lies_in(const fs::path& path, const fs::path& folder) {
  // Compared part by part, not as text: /a/b/c lies in /a/b, but /a/bc does not.
  const auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// The file's place with its folder's links resolved (the file itself is
// never followed).
fs::path place_of(const fs::path& file) {
  std::error_code error;
  const fs::path folder = fs::canonical(fs::absolute(file).parent_path(), error);
  return error ? fs::absolute(file) : folder / file.filename();
}

// The drive whose folder the file lies in, and the folder.
std::optional<std::pair<char, fs::path>> folder_holding(const fs::path& file, const Drives& drives) {
  const fs::path place = place_of(file);
  for (const auto& [letter, media] : drives) {
    for (const fs::path& medium : media) {
      std::error_code error;
      if (!fs::is_directory(medium, error)) continue;
      const fs::path folder = fs::canonical(medium, error);
      if (!error && lies_in(place, folder)) return std::pair{letter, medium};
    }
  }
  return std::nullopt;
}

// The drive whose image the open file is.
std::optional<std::pair<char, fs::path>> image_being(int fd, const Drives& drives) {
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return std::nullopt;
  for (const auto& [letter, media] : drives) {
    for (const fs::path& medium : media) {
      struct stat info {};
      // Device and inode also match an image reached by another path or a hard link, which
      // comparing names would miss.
      if (::stat(medium.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          info.st_dev == opened.st_dev && info.st_ino == opened.st_ino) {
        return std::pair{letter, medium};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

OutputFile::OutputFile(const fs::path& file, const char* option, const Drives& drives)
    : file_(file) {
  const std::string name = std::string(option) + " " + file.string() + ": ";
  // Checked before the open, which would already create the file in the drive's folder.
  if (const auto holder = folder_holding(file, drives)) {
    throw OptionsError(name + "lies in the folder " + holder->second.string() + " of drive " +
                       holder->first + ":, which the run works on");
  }
  // Non-blocking, so that a FIFO without a reader is refused, not waited on.
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    throw OptionsError(name + (error == ELOOP ? "is a symbolic link, which is not followed"
                               : error == ENXIO ? "is not a regular file"
                                                : std::strerror(error)));
  }
  struct stat info {};
  std::string refused;
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) refused = "is not a regular file";
  if (const auto image = image_being(fd_, drives)) {
    refused = std::string("is the image of drive ") + image->first + ":, which the run works on";
  }
  // The open has no O_TRUNC, so a refused file keeps its contents. Clearing the flags first makes
  // later writes block as usual.
  if (refused.empty() && (fcntl(fd_, F_SETFL, 0) != 0 || ftruncate(fd_, 0) != 0)) {
    refused = std::strerror(errno);
  }
  // No destructor runs for a constructor that throws, so the descriptor is closed here.
  if (!refused.empty()) {
    ::close(fd_);
    throw OptionsError(name + refused);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

fs::path OutputFile::reopen_path() const {
  // Holds only in this process and while the descriptor is open: descriptor 7 gives
  // /proc/self/fd/7.
  return "/proc/self/fd/" + std::to_string(fd_);
}

OutputFileStream::OutputFileStream(const OutputFile& file) : std::ostream(&buffer_) {
  buffer_.start(file.fd());
}

OutputFileStream::~OutputFileStream() {
  buffer_.drain();
}

void OutputFileStream::Buffer::drain() {
  const char* next = pbase();
  // A short write goes on from where it stopped and an interrupted one is tried again. A write
  // that takes nothing counts as an error, or the loop could spin.
  while (next < pptr() && !error) {
    const ssize_t written = ::write(fd, next, static_cast<size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? std::strerror(errno) : "nothing was taken";
      break;
    }
    next += written;
  }
  setp(bytes, bytes + sizeof bytes);  // after an error, what follows is dropped
}

OutputFileStream::int_type OutputFileStream::Buffer::overflow(int_type c) {
  drain();
  // The drain has emptied the buffer, so sputc finds room and does not call back here.
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

int OutputFileStream::Buffer::sync() {
  drain();
  return error ? -1 : 0;
}

}  // namespace launcher
