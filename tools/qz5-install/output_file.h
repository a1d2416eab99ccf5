// The files qz5-install writes for the user, --trace's and --screen's:
// opened without following a link or waiting on a FIFO, and refused when
// the run itself works on them (a drive's image, a file in a drive's or
// diskette's folder), which the run would otherwise truncate or install.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace launcher {

using Drives = std::map<char, std::vector<std::filesystem::path>>;

// An open output file, emptied. Throws OptionsError naming the option, the
// file and why it cannot be written.
class OutputFile {
 public:
  OutputFile(const std::filesystem::path& file, const char* option, const Drives& drives);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // The open file by a path that reaches it and nothing else, for code that
  // opens by path.
  std::filesystem::path reopen_path() const;
  int fd() const { return fd_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// A stream into an OutputFile that keeps the first write error.
class OutputFileStream : public std::ostream {
 public:
  explicit OutputFileStream(const OutputFile& file);
  ~OutputFileStream() override;
  // Why a write failed ("No space left on device"), if one did.
  const std::optional<std::string>& error() const { return buffer_.error; }

 private:
  struct Buffer : std::streambuf {
    int fd = -1;
    char bytes[1 << 16];
    std::optional<std::string> error;
    void start(int into) {
      fd = into;
      setp(bytes, bytes + sizeof bytes);
    }
    void drain();
    int_type overflow(int_type c) override;
    int sync() override;
  } buffer_;
};

}  // namespace launcher
