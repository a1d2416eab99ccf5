#include "workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "dos/dos_names.h"
#include "machine.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

const char* const ALIAS = "INPUT.DAT";

// True when no other entry of the directory folds to the same DOS name.
bool only_entry_named(const fs::path& directory, const std::string& host_name) {
  const std::string dos_name = emu::dosname::upper(host_name);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const std::string other = entry.path().filename().string();
    if (other != host_name && emu::dosname::upper(other) == dos_name) return false;
  }
  return !error;
}

// What an existing entry is, when it is no regular file.
std::string not_regular(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::symlink:
      return "a symbolic link";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::directory:
      return "a directory";
    default:
      return "not a regular file";
  }
}

// What is at a target path, the path itself, not what a link leads to.
fs::file_status status_of(const fs::path& target) {
  std::error_code error;
  return fs::symlink_status(target, error);
}

// Refuses a target that exists and is not a regular file, force or not.
void refuse_unless_regular(const fs::file_status& status, const fs::path& shown) {
  if (!fs::exists(status) || fs::is_regular_file(status)) return;
  if (fs::is_directory(status)) throw ToolError(shown.string() + ": is a directory");
  throw ToolError(shown.string() + ": is " + not_regular(status) +
                  "; qz5-pack replaces regular files only");
}

// Refuses a target that exists, unless it is a regular file and force is
// given.
void refuse_existing(const fs::path& absolute, const fs::path& shown, bool force) {
  const fs::file_status status = status_of(absolute);
  refuse_unless_regular(status, shown);
  if (fs::exists(status) && !force) {
    throw ToolError(shown.string() + ": exists (use --force to replace it)");
  }
}

}  // namespace

CheckedInput check_input(const fs::path& host, bool refuse_too_large) {
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0) throw ToolError(host.string() + ": no such file");
  if (S_ISDIR(status.st_mode)) throw ToolError(host.string() + ": is a directory");
  if (!S_ISREG(status.st_mode)) throw ToolError(host.string() + ": is not a regular file");
  const auto size = static_cast<uint64_t>(status.st_size);
  if (refuse_too_large) {
    const std::string refusal = size_refusal(size);
    if (!refusal.empty()) throw ToolError(host.string() + ": " + refusal);
  }
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(host.string() + ": cannot read: " + std::strerror(errno));
  ::close(fd);
  return {size, status.st_mtime};
}

InputFile::InputFile(const fs::path& host, const fs::path& near_dir)
    : InputFile(host, check_input(host), near_dir) {}

InputFile::InputFile(const fs::path& host, const CheckedInput& checked, const fs::path& near_dir)
    : host_(host), size_(checked.size) {
  // The emulated DOS follows no link out of a drive: use the file itself.
  const fs::path real = fs::canonical(host);
  const std::string name = real.filename().string();
  // A name in capitals is the one DOS finds by it; another needs the
  // folder read for the names that fold to the same.
  if (emu::dosname::is_valid(name) && !emu::dosname::is_device(name) &&
      (name == emu::dosname::upper(name) || only_entry_named(real.parent_path(), name))) {
    directory_ = real.parent_path();
    dos_name_ = emu::dosname::upper(name);
    return;
  }
  // A hard link costs nothing; a copy is the last way out.
  for (const fs::path& parent : {near_dir, real.parent_path(), fs::temp_directory_path()}) {
    if (!parent.empty() && try_alias_in(parent, real, false)) return;
  }
  if (try_alias_in(fs::temp_directory_path(), real, true)) return;
  throw ToolError(host.string() + ": cannot give the file a DOS name");
}

bool InputFile::try_alias_in(const fs::path& parent, const fs::path& real, bool copy) {
  try {
    private_dir_.emplace("qz5-pack", parent);
  } catch (const ToolError&) {
    return false;
  }
  const fs::path dir = private_dir_->path();
  std::error_code error;
  if (copy) {
    fs::copy_file(real, dir / ALIAS, error);
  } else {
    fs::create_hard_link(real, dir / ALIAS, error);
  }
  if (error) {
    private_dir_.reset();
    return false;
  }
  directory_ = dir;
  dos_name_ = ALIAS;
  return true;
}

fs::path check_target(const fs::path& target, bool force) {
  const fs::path absolute = fs::absolute(target);
  refuse_existing(absolute, target, force);
  const fs::path directory = absolute.parent_path();
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    throw ToolError(target.string() + ": no such directory: " + directory.string());
  }
  return fs::canonical(directory);
}

OutputFile::OutputFile(const fs::path& directory)
    : OutputFile(fs::canonical(directory), CanonicalFolder{}) {}

OutputFile::OutputFile(const fs::path& canonical_folder, CanonicalFolder)
    : directory_(canonical_folder) {
  // Seeded by the kernel's random bytes: std::random_device first asks the
  // processor what it offers, and in a virtual machine that question alone
  // costs tens of microseconds of every process.
  static std::mt19937 generator([] {
    uint32_t seed = 0;
    if (::getrandom(&seed, sizeof seed, 0) != sizeof seed) seed = static_cast<uint32_t>(::getpid());
    return seed;
  }());
  static const char hex[] = "0123456789ABCDEF";
  for (;;) {
    dos_name_ = "Q5";
    for (int i = 0; i < 6; ++i) dos_name_ += hex[generator() % 16];
    dos_name_ += ".TMP";
    // Made here, so the emulated DOS opens a file it finds by its name.
    const int fd = ::open(staged().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (errno != EEXIST) {
      throw OutputError(directory_.string(), std::string("cannot write: ") + std::strerror(errno));
    }
  }
}

OutputFile::OutputFile(const fs::path& target, const fs::path& checked_folder)
    : OutputFile(checked_folder, CanonicalFolder{}) {
  target_ = fs::absolute(target);
}

void OutputFile::aim_at(const fs::path& target, bool force) {
  const fs::path absolute = fs::absolute(target);
  // A name in the folder already checked needs only itself looked at.
  if (absolute.parent_path() == directory_) {
    refuse_existing(absolute, target, force);
  } else {
    check_target(target, force);
  }
  target_ = absolute;
}

void OutputFile::commit() {
  refuse_unless_regular(status_of(target_), target_);  // nothing took its place meanwhile
  std::error_code error;
  fs::rename(staged(), target_, error);
  if (error) throw OutputError(target_.string(), "cannot write: " + error.message());
  committed_ = true;
}

OutputFile::~OutputFile() {
  std::error_code ignored;
  if (!committed_) fs::remove(staged(), ignored);
}

Workspace::Workspace(const InputFile& input, const fs::path& output_folder)
    : input_drive_(input.directory() == output_folder ? kWorkDrive : kInputDrive),
      input_file_(input) {
  std::map<char, fs::path> drives;
  if (!output_folder.empty()) drives[kWorkDrive] = output_folder;
  if (input_drive_ == kInputDrive) drives[kInputDrive] = input.directory();
  pc_ = std::make_unique<EmulatedPc>(drives, input_drive_);
  const std::string in_name = dos_path(input_drive_, input.dos_name());
  if (uint16_t error = pc_->open_input(in_name, &input_)) {
    input_ = nullptr;
    throw ToolError(input.host().string() + ": cannot read: " + dos_error_text(error));
  }
}

Workspace::~Workspace() {
  release();
}

void Workspace::release() {
  if (input_ != nullptr) channel_close(input_);
  if (output_ != nullptr) channel_close(output_);
  input_ = output_ = nullptr;
}

void Workspace::open_output(const OutputFile& output) {
  output_file_ = &output;
  const std::string out_name = dos_path(kWorkDrive, output.dos_name());
  if (uint16_t error = pc_->open_output(out_name, &output_)) {
    output_ = nullptr;  // a failed create holds no channel
    throw OutputError(output.target().string(), "cannot write: " + dos_error_text(error));
  }
}

void Workspace::limit_output(uint64_t bytes) {
  pc_->machine().faults.limit_free_space(kWorkDrive, bytes);
}

void Workspace::close_input() {
  const uint16_t read_error = input_->first_error;
  channel_close(input_);
  input_ = nullptr;
  if (read_error != 0) {
    throw ToolError(input_file_.host().string() + ": cannot read: " + dos_error_text(read_error));
  }
}

void Workspace::close_output() {
  const uint16_t earlier = output_->first_error;
  const uint16_t closing = channel_close(output_);
  output_ = nullptr;
  if (uint16_t error = earlier != 0 ? earlier : closing) {
    throw OutputError(output_file_->target().string(), "cannot write: " + dos_error_text(error));
  }
}

void Workspace::stamp_output(const FileStamp& stamp) {
  const std::string name = dos_path(kWorkDrive, output_file_->dos_name());
  FileChannel* update = nullptr;
  uint16_t error = channel_open_update('O', name.c_str(), &update);
  if (error == 0) {
    error = file_set_stamp(update, &stamp);
    const uint16_t closing = channel_close_update(update);
    if (error == 0) error = closing;
  }
  if (error != 0) {
    throw ToolError(output_file_->target().string() +
                    ": cannot set the date and time: " + dos_error_text(error));
  }
}

namespace {

struct ReadWatcher : emu::MachineObserver {
  explicit ReadWatcher(std::function<void()> heard) : heard_(std::move(heard)) {}
  void file_read() override { heard_(); }
  std::function<void()> heard_;
};

}  // namespace

void Workspace::watch_input(std::function<void(uint64_t)> taken) {
  if (reads_) pc_->machine().observers.remove(reads_.get());
  reads_ = std::make_unique<ReadWatcher>([this, taken = std::move(taken)] {
    if (input_ == nullptr) return;
    // The read is of the next buffer-full: the record still tells the last.
    const uint64_t unread = input_->remaining + (input_->limit - input_->position);
    taken(input_file_.size() - unread);
  });
  pc_->machine().observers.add(reads_.get());
}

}  // namespace qz5pack
