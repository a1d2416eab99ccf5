// The emulated PC that qz5-pack runs the system's channels and codec on:
// drive S is the input's host directory, drive D the output's. Host files
// whose names DOS cannot show are reached through an 8.3 alias.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "dosfile/channel.h"
#include "dosfile/dirscan.h"

namespace emu {
class Machine;
class MachineObserver;
}  // namespace emu

namespace qz5pack {

// A failure of the tool; the text names the file it concerns.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure to write an output: the disk is full, the folder cannot be
// written. The text names the file; reason() is the rest.
class OutputError : public ToolError {
 public:
  OutputError(const std::string& file, const std::string& reason)
      : ToolError(file + ": " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The largest file DOS keeps: its size is a 32-bit count.
inline constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;
// Empty when a file of this size fits in a DOS file, else why not.
std::string size_refusal(uint64_t size);

// What a DOS error number means, in words.
std::string dos_error_text(uint16_t error);

// A host file to read, and the directory and DOS name the emulated DOS
// reaches it by: its own, or an alias (a hard link, or a copy where no link
// can be made) in a private directory removed again afterwards.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& host, const std::filesystem::path& near_dir = {});
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::filesystem::path& host() const { return host_; }  // as the user named it
  const std::filesystem::path& directory() const { return directory_; }
  const std::string& dos_name() const { return dos_name_; }
  uint64_t size() const { return size_; }

 private:
  bool try_alias_in(const std::filesystem::path& parent, const std::filesystem::path& real,
                    bool copy);
  std::filesystem::path host_;
  std::filesystem::path directory_;
  std::string dos_name_;
  std::filesystem::path private_dir_;
  uint64_t size_ = 0;
};

// An output file, written under a temporary DOS name in its directory and
// renamed into place by commit; without a commit the temporary file goes.
// It only ever replaces a regular file (with force): never a device, a
// FIFO, a socket or a symbolic link, nor what a link leads to.
class OutputFile {
 public:
  OutputFile(const std::filesystem::path& target, bool force);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& directory() const { return directory_; }
  const std::string& dos_name() const { return dos_name_; }
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path directory_;
  std::string dos_name_;
  bool committed_ = false;
};

class Workspace {
 public:
  Workspace(const InputFile& input, const OutputFile* output);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  FileChannel* input() const { return input_; }
  FileChannel* output() const { return output_; }
  // Closes the input; a read error on the way is an error now.
  void close_input();
  // Writes the output's last buffer and closes it; any failed write is an
  // error now.
  void close_output();
  // Sets the closed output's date and time through an update channel.
  void stamp_output(const FileStamp& stamp);
  // Calls taken with the bytes of the input the codec has taken so far,
  // whenever the emulated DOS reads the next buffer-full.
  void watch_input(std::function<void(uint64_t taken)> taken);

 private:
  void release();  // closes what is still open
  const InputFile& input_file_;
  const OutputFile* output_file_;
  std::unique_ptr<emu::Machine> machine_;
  std::unique_ptr<emu::MachineObserver> reads_;  // hears the machine's reads
  FileChannel* input_ = nullptr;
  FileChannel* output_ = nullptr;
};

}  // namespace qz5pack
