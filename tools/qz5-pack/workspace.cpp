#include "workspace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "dos/dos_names.h"
#include "dosfile/mem_block.h"
#include "machine.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr char INPUT_DRIVE = 'S';
constexpr char OUTPUT_DRIVE = 'D';
constexpr uint16_t WORK_PARAGRAPHS = 4095;
constexpr uint16_t HALF = WORK_PARAGRAPHS * 16 / 2;  // 32,760 bytes per channel
const char* const ALIAS = "INPUT.DAT";

std::string quoted(const fs::path& path) {
  return path.string();
}

std::string dos_path(char drive, const std::string& name) {
  return std::string(1, drive) + ":\\" + name;
}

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

std::string random_temp_name() {
  static std::mt19937 generator(std::random_device{}());
  static const char hex[] = "0123456789ABCDEF";
  std::string name = "Q5";
  for (int i = 0; i < 6; ++i) name += hex[generator() % 16];
  return name + ".TMP";
}

}  // namespace

std::string size_refusal(uint64_t size) {
  if (size <= kLargestDosFile) return "";
  char text[160];
  std::snprintf(text, sizeof text,
                "%.1f GiB: a DOS file holds at most 4,294,967,295 bytes (4 GiB less one)",
                static_cast<double>(size) / (1ull << 30));
  return text;
}

std::string dos_error_text(uint16_t error) {
  switch (error) {
    case DOS_ERR_FILE_NOT_FOUND:
      return "file not found";
    case DOS_ERR_PATH_NOT_FOUND:
      return "path not found";
    case DOS_ERR_TOO_MANY_OPEN:
      return "too many open files";
    case DOS_ERR_ACCESS_DENIED:
      return "access denied";
    case DOS_ERR_WRITE_PROTECT:
      return "write-protected";
    case ERR_SHORT_WRITE:
      return "the disk is full";
    case 30:
      return "read fault";
    default:
      return "DOS error " + std::to_string(error);
  }
}

InputFile::InputFile(const fs::path& host, const fs::path& near_dir) : host_(host) {
  std::error_code error;
  const fs::file_status status = fs::status(host, error);
  if (!fs::exists(status)) throw ToolError(quoted(host) + ": no such file");
  if (fs::is_directory(status)) throw ToolError(quoted(host) + ": is a directory");
  if (!fs::is_regular_file(status)) throw ToolError(quoted(host) + ": is not a regular file");
  const int fd = ::open(host.c_str(), O_RDONLY);
  if (fd < 0) throw ToolError(quoted(host) + ": cannot read: " + std::strerror(errno));
  ::close(fd);
  size_ = fs::file_size(host);
  // The emulated DOS follows no link out of a drive: use the file itself.
  const fs::path real = fs::canonical(host);
  const std::string name = real.filename().string();
  if (emu::dosname::is_valid(name) && !emu::dosname::is_device(name) &&
      only_entry_named(real.parent_path(), name)) {
    directory_ = real.parent_path();
    dos_name_ = emu::dosname::upper(name);
    return;
  }
  // A hard link costs nothing; a copy is the last way out.
  for (const fs::path& parent : {near_dir, real.parent_path(), fs::temp_directory_path()}) {
    if (!parent.empty() && try_alias_in(parent, real, false)) return;
  }
  if (try_alias_in(fs::temp_directory_path(), real, true)) return;
  throw ToolError(quoted(host) + ": cannot give the file a DOS name");
}

bool InputFile::try_alias_in(const fs::path& parent, const fs::path& real, bool copy) {
  std::string pattern = (parent / "qz5-pack-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  const fs::path dir = pattern;
  std::error_code error;
  if (copy) {
    fs::copy_file(real, dir / ALIAS, error);
  } else {
    fs::create_hard_link(real, dir / ALIAS, error);
  }
  if (error) {
    fs::remove_all(dir, error);
    return false;
  }
  private_dir_ = dir;
  directory_ = dir;
  dos_name_ = ALIAS;
  return true;
}

InputFile::~InputFile() {
  std::error_code ignored;
  if (!private_dir_.empty()) fs::remove_all(private_dir_, ignored);
}

namespace {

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

// Refuses a target that exists and is not a regular file, force or not.
void refuse_unless_regular(const fs::path& target, const fs::path& shown) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (!fs::exists(status) || fs::is_regular_file(status)) return;
  if (fs::is_directory(status)) throw ToolError(quoted(shown) + ": is a directory");
  throw ToolError(quoted(shown) + ": is " + not_regular(status) +
                  "; qz5-pack replaces regular files only");
}

}  // namespace

OutputFile::OutputFile(const fs::path& target, bool force) : target_(fs::absolute(target)) {
  std::error_code error;
  refuse_unless_regular(target_, target);
  if (fs::exists(fs::symlink_status(target_, error)) && !force) {
    throw ToolError(quoted(target) + ": exists (use --force to replace it)");
  }
  directory_ = target_.parent_path();
  if (!fs::is_directory(directory_, error)) {
    throw ToolError(quoted(target) + ": no such directory: " + quoted(directory_));
  }
  directory_ = fs::canonical(directory_);
  do {
    dos_name_ = random_temp_name();
  } while (fs::exists(directory_ / dos_name_, error));
}

void OutputFile::commit() {
  refuse_unless_regular(target_, target_);  // nothing took its place meanwhile
  std::error_code error;
  fs::rename(directory_ / dos_name_, target_, error);
  if (error) throw OutputError(quoted(target_), "cannot write: " + error.message());
  committed_ = true;
}

OutputFile::~OutputFile() {
  std::error_code ignored;
  if (!committed_) fs::remove(directory_ / dos_name_, ignored);
}

Workspace::Workspace(const InputFile& input, const OutputFile* output)
    : input_file_(input), output_file_(output) {
  emu::MachineConfig config;
  config.drives[INPUT_DRIVE] = {input.directory()};
  if (output != nullptr) config.drives[OUTPUT_DRIVE] = {output->directory()};
  config.current_drive = INPUT_DRIVE;
  machine_ = std::make_unique<emu::Machine>(config);
  machine_->program.set_echo(false);

  // The work block, as the installer takes it, on a machine just started.
  mem_own_block_cut = false;
  uint16_t paragraphs = WORK_PARAGRAPHS, segment = 0;
  if (mem_block_get(&paragraphs, &segment) != 0) {
    throw ToolError("the emulated PC has no memory for the buffers");
  }
  const std::string in_name = dos_path(INPUT_DRIVE, input.dos_name());
  if (uint16_t error = channel_open('I', in_name.c_str(), &input_, segment, 0, HALF)) {
    release();
    throw ToolError(quoted(input.host()) + ": cannot read: " + dos_error_text(error));
  }
  if (output == nullptr) return;
  const std::string out_name = dos_path(OUTPUT_DRIVE, output->dos_name());
  if (uint16_t error = channel_open('O', out_name.c_str(), &output_, segment, HALF, HALF)) {
    output_ = nullptr;  // a failed create holds no channel
    release();
    throw OutputError(quoted(output->target()), "cannot write: " + dos_error_text(error));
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

void Workspace::close_input() {
  const uint16_t read_error = input_->first_error;
  channel_close(input_);
  input_ = nullptr;
  if (read_error != 0) {
    throw ToolError(quoted(input_file_.host()) + ": cannot read: " + dos_error_text(read_error));
  }
}

void Workspace::close_output() {
  const uint16_t earlier = output_->first_error;
  const uint16_t closing = channel_close(output_);
  output_ = nullptr;
  if (uint16_t error = earlier != 0 ? earlier : closing) {
    throw OutputError(quoted(output_file_->target()), "cannot write: " + dos_error_text(error));
  }
}

void Workspace::stamp_output(const FileStamp& stamp) {
  const std::string name = dos_path(OUTPUT_DRIVE, output_file_->dos_name());
  FileChannel* update = nullptr;
  uint16_t error = channel_open_update('O', name.c_str(), &update);
  if (error == 0) {
    error = file_set_stamp(update, &stamp);
    const uint16_t closing = channel_close_update(update);
    if (error == 0) error = closing;
  }
  if (error != 0) {
    throw ToolError(quoted(output_file_->target()) +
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
  if (reads_) machine_->observers.remove(reads_.get());
  reads_ = std::make_unique<ReadWatcher>([this, taken = std::move(taken)] {
    if (input_ == nullptr) return;
    // The read is of the next buffer-full: the record still tells the last.
    const uint64_t unread = input_->remaining + (input_->limit - input_->position);
    taken(input_file_.size() - unread);
  });
  machine_->observers.add(reads_.get());
}

}  // namespace qz5pack
