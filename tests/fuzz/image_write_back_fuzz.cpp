// Any bytes as a run's changes to a hard-disk image: files created,
// rewritten and cut, directories made, attributes set, within the room the
// image says it has. The write-back then puts them all into the image, or
// refuses with one line and leaves the image byte for byte as it was. An
// image written back reads again as exactly what the run left, passes the
// file system checker, and nothing is left beside it or in the temporary
// directory. Each input starts the checker and mtools (processes of their
// own), so it runs at tens of inputs a second, not thousands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/fat/disk_image_tools.h"
#include "media/fat/hard_disk_image.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

#define CHECK(condition)                                                                   \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "image_write_back: %s fails (line %d)\n", #condition, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

using Bytes = std::vector<uint8_t>;

struct Places {
  qz5test::TempDir dir;
  fs::path image, temporary;
  Bytes blank;  // a small FAT12 volume, as made
};

Places& places() {
  static Places instance;
  if (instance.image.empty()) {
    instance.image = instance.dir / "hd.img";
    instance.temporary = instance.dir / "tmp";
    fs::create_directory(instance.temporary);
    const fs::path blank = instance.dir / "blank.img";
    const emu::mtools::Result made =
        emu::mtools::run({"mkfs.fat", "-C", "-F", "12", "-n", "QZ5", blank.string(), "360"});
    CHECK(made.status == 0);
    instance.blank = qz5test::read_file(blank);
    fs::remove(blank);
  }
  return instance;
}

const std::vector<emu::MediumPath> kDirs = {{}, {"SUB"}, {"SUB", "DEEP"}, {"DATA"}};
const char* const kNames[] = {"A.TXT", "SETUP.EXE", "README", "LONGNAME.DAT", "X.1", "SUB"};

// Reads the input as operations on the medium, as DOS would make them.
class Run {
 public:
  Run(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  void on(emu::HardDiskImage& image) {
    while (at_ < size_) {
      const uint8_t op = next();
      const emu::MediumPath& dir = kDirs[next() % kDirs.size()];
      const std::string name = kNames[next() % std::size(kNames)];
      switch (op % 4) {
        case 0: image.make_dir(dir, name); break;
        case 1: write(image, dir, name, emu::OpenMode::create); break;
        case 2: write(image, dir, name, emu::OpenMode::read_write); break;
        default: image.set_attributes(dir, name, next() & 0x27); break;
      }
    }
  }

 private:
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

  void write(emu::HardDiskImage& image, const emu::MediumPath& dir, const std::string& name,
             emu::OpenMode mode) {
    const emu::EntryInfo before = image.look_up(dir, name);
    if (before.kind == emu::EntryKind::directory) return;
    if (mode != emu::OpenMode::create && before.kind != emu::EntryKind::file) return;
    std::unique_ptr<emu::MediumFile> file;
    if (image.open(dir, name, mode, &file) != 0) return;
    const uint32_t position = next() * 37u;
    uint32_t count = next() * 61u;
    const uint64_t room = image.room_for(file->size()).value_or(0);
    if (position >= room) return;
    if (position + count > room) count = static_cast<uint32_t>(room - position);
    Bytes bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + at_);
    uint32_t done = 0;
    CHECK(file->write(position, bytes.data(), count, &done) == 0 && done == count);
    if ((next() & 3) == 0) file->resize(position);  // cut, as a write of nothing does
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The tree, as a line for each entry with its kept attributes and bytes.
void snapshot(emu::MemoryMedium& medium, const emu::MediumPath& dir, std::string& lines) {
  const std::vector<std::string> names = *medium.list(dir);
  for (const std::string& name : names) {
    const emu::EntryInfo info = medium.look_up(dir, name);
    std::string path;
    for (const std::string& part : dir) path += part + "\\";
    path += name;
    lines += path + " " + std::to_string(info.attributes & 0x27);
    if (info.kind == emu::EntryKind::directory) {
      lines += " dir\n";
      emu::MediumPath inner = dir;
      inner.push_back(name);
      snapshot(medium, inner, lines);
      continue;
    }
    const Bytes* bytes = medium.file_bytes(path);
    CHECK(bytes != nullptr);
    lines += " " + std::string(bytes->begin(), bytes->end()) + "\n";
  }
}

std::string snapshot(emu::MemoryMedium& medium) {
  std::string lines;
  snapshot(medium, {}, lines);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Places& p = places();
  setenv("TMPDIR", p.temporary.c_str(), 1);
  qz5test::write_file(p.image, p.blank);
  std::string expected;
  try {
    const std::shared_ptr<emu::HardDiskImage> image = emu::HardDiskImage::load(p.image);
    image->ready();
    Run(data, size).on(*image);
    expected = snapshot(*image);
    image->commit();
  } catch (const emu::ImageWriteError& refused) {
    const std::string message = refused.what();
    CHECK(message.find('\n') == std::string::npos);
    CHECK(message.find("; the image is left as it was") != std::string::npos);
    CHECK(qz5test::read_file(p.image) == p.blank);
    expected.clear();
  }
  if (!expected.empty()) {
    const std::shared_ptr<emu::HardDiskImage> again = emu::HardDiskImage::load(p.image);
    again->ready();  // read back, it passes the reader's checks
    CHECK(snapshot(*again) == expected);
  }
  CHECK(fs::is_empty(p.temporary));
  for (const auto& entry : fs::directory_iterator(p.dir.path())) {
    CHECK(entry.path().filename() == "hd.img" || entry.path().filename() == "tmp");
  }
  return 0;
}
