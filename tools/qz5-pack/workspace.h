// Where a packing or an expansion runs: one emulated PC whose drive D is
// the output's folder, with the input on D too when it lies there, else on
// S. The output is a file made beforehand under a temporary DOS name, and
// the input is named as it is in capitals where it has such a name, so the
// emulated DOS finds both by name. Host files whose names DOS cannot show
// are reached through an 8.3 alias.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dosfile/channel.h"
#include "dosfile/dirscan.h"
#include "emulated_pc.h"
#include "errors.h"
#include "scratch.h"

namespace emu {
class MachineObserver;
}  // namespace emu

namespace qz5pack {

// What check_input found of a host file it let through.
struct CheckedInput {
  uint64_t size = 0;
  std::time_t modified = 0;
};

// Refuses a host file that cannot be read: missing, a folder, not regular,
// unreadable; and, with refuse_too_large, one DOS could not hold. One stat
// of the file tells all but whether it can be read.
CheckedInput check_input(const std::filesystem::path& host, bool refuse_too_large = false);

// A host file to read, and the directory and DOS name the emulated DOS
// reaches it by: its own, or an alias (a hard link, or a copy where no link
// can be made) in a private folder, near_dir's first, removed again
// afterwards.
class InputFile {
 public:
  // Checks the file first (check_input).
  explicit InputFile(const std::filesystem::path& host,
                     const std::filesystem::path& near_dir = {});
  // A file check_input let through.
  InputFile(const std::filesystem::path& host, const CheckedInput& checked,
            const std::filesystem::path& near_dir);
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
  std::optional<ScratchFolder> private_dir_;
  uint64_t size_ = 0;
};

// Refuses a target qz5-pack may not write: it exists and is not a regular
// file (force or not), or exists without force, or its folder is missing.
// Gives the target's folder, canonical.
std::filesystem::path check_target(const std::filesystem::path& target, bool force);

// An output file, written under a temporary DOS name in its folder (made
// there, empty, at once) and renamed into place by commit; without a commit
// the temporary file goes. The target may be named later (an expansion's
// stored name). It only ever replaces a regular file (with force): never a
// device, a FIFO, a socket or a symbolic link, nor what a link leads to.
class OutputFile {
 public:
  // In the folder, for a target named later.
  explicit OutputFile(const std::filesystem::path& directory);
  // For a target check_target let through, in the folder it gave.
  OutputFile(const std::filesystem::path& target, const std::filesystem::path& checked_folder);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Names the target (in the folder); refuses as check_target does.
  void aim_at(const std::filesystem::path& target, bool force);
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& directory() const { return directory_; }
  const std::string& dos_name() const { return dos_name_; }
  std::filesystem::path staged() const { return directory_ / dos_name_; }
  void commit();

 private:
  struct CanonicalFolder {};
  OutputFile(const std::filesystem::path& canonical_folder, CanonicalFolder);
  std::filesystem::path target_;
  std::filesystem::path directory_;
  std::string dos_name_;
  bool committed_ = false;
};

class Workspace {
 public:
  static constexpr char kWorkDrive = 'D';
  static constexpr char kInputDrive = 'S';

  // Drive D is the output's folder (none: the input's folder only); the
  // input is on D when it lies there, else on S. Opens the input channel.
  Workspace(const InputFile& input, const std::filesystem::path& output_folder);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  FileChannel* input() const { return input_; }
  FileChannel* output() const { return output_; }
  // Opens the output channel on the output's temporary file.
  void open_output(const OutputFile& output);
  // Gives the work drive room for no more than bytes of written data.
  void limit_output(uint64_t bytes);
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
  char input_drive_;
  const InputFile& input_file_;
  const OutputFile* output_file_ = nullptr;
  std::unique_ptr<EmulatedPc> pc_;
  std::unique_ptr<emu::MachineObserver> reads_;  // hears the machine's reads
  FileChannel* input_ = nullptr;
  FileChannel* output_ = nullptr;
};

}  // namespace qz5pack
