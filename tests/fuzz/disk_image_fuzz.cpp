// Any bytes as the start of a diskette image (the rest zeros, up to the size
// its boot sector gives) read as a drive's medium, by the reader itself:
// the host's checker, a program of its own that the image test suites run,
// is left out, so that an input costs microseconds, not a process. The
// image is refused with a DiskImageError of one line that names it, or
// read; nothing else escapes. What is read
// holds only files and directories with DOS names, and it agrees with the
// image as a small reader of our own sees its root directory and
// allocation table: an image whose directory and allocation disagree, or
// whose root holds names DOS cannot have or a name twice, is refused, and
// every file at the root is read with its directory's size, attributes and
// the bytes of its cluster chain.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "media/fat/disk_image.h"
#include "media/fat/fat_geometry.h"
#include "media/memory_medium.h"

namespace fs = std::filesystem;

namespace {

#define CHECK(condition)                                                              \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "disk_image: %s fails (line %d)\n", #condition, __LINE__); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

using Bytes = std::vector<uint8_t>;

uint32_t get16(const Bytes& b, size_t at) {
  return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0;
}
uint32_t get32(const Bytes& b, size_t at) {
  return get16(b, at) | get16(b, at + 2) << 16;
}

// The image's layout as its boot sector gives it, when it makes sense.
struct Layout {
  uint32_t sector = 0, cluster = 0, fat_start = 0, fat_bytes = 0, root_start = 0, root_entries = 0,
           data_start = 0, clusters = 0;
  uint64_t image_bytes = 0;
  bool fat16 = false;
};

std::optional<Layout> layout_of(const Bytes& image) {
  Layout l;
  l.sector = get16(image, 11);
  const uint32_t per_cluster = image.size() > 13 ? image[13] : 0;
  const uint32_t reserved = get16(image, 14);
  const uint32_t fats = image.size() > 16 ? image[16] : 0;
  l.root_entries = get16(image, 17);
  uint32_t total = get16(image, 19);
  if (total == 0) total = get32(image, 32);
  const uint32_t per_fat = get16(image, 22);
  if (l.sector < 128 || l.sector > 4096 || (l.sector & (l.sector - 1)) != 0) return std::nullopt;
  if (image.size() <= 21 || image[21] < 0xF0) return std::nullopt;  // no media byte: no block
  if (per_cluster == 0 || (per_cluster & (per_cluster - 1)) != 0 || reserved == 0 || fats == 0 ||
      fats > 2 || per_fat == 0 || l.root_entries == 0 || total == 0) {
    return std::nullopt;
  }
  l.cluster = l.sector * per_cluster;
  l.fat_start = reserved * l.sector;
  l.fat_bytes = per_fat * l.sector;
  l.root_start = l.fat_start + fats * l.fat_bytes;
  l.data_start = l.root_start + (l.root_entries * 32 + l.sector - 1) / l.sector * l.sector;
  l.image_bytes = uint64_t{total} * l.sector;
  if (l.image_bytes <= l.data_start || l.image_bytes > emu::kLargestFloppyImage)
    return std::nullopt;
  l.clusters = static_cast<uint32_t>((l.image_bytes - l.data_start) / l.cluster);
  l.fat16 = l.clusters >= 4085;
  return l;
}

uint32_t fat_entry(const Bytes& image, const Layout& l, uint32_t cluster) {
  if (l.fat16) return cluster * 2 + 2 <= l.fat_bytes ? get16(image, l.fat_start + cluster * 2) : 0;
  const size_t at = l.fat_start + cluster * 3 / 2;
  if (cluster * 3 / 2 + 2 > l.fat_bytes) return 0;
  const uint32_t pair = get16(image, at);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

// A file of the root directory, and its bytes when its allocation holds
// them all.
struct RootFile {
  std::string name;
  uint8_t attributes = 0;
  uint32_t size = 0;
  std::optional<Bytes> bytes;
};

std::optional<Bytes> chain_bytes(const Bytes& image, const Layout& l, uint32_t start,
                                 uint32_t size) {
  Bytes bytes;
  if (size == 0) return bytes;
  const uint32_t end_mark = l.fat16 ? 0xFFF8 : 0xFF8;
  uint32_t cluster = start;
  for (uint32_t steps = 0; bytes.size() < size; ++steps) {
    if (cluster < 2 || cluster >= l.clusters + 2 || steps > l.clusters) return std::nullopt;
    const size_t at = l.data_start + size_t{cluster - 2} * l.cluster;
    for (size_t i = 0; i < l.cluster && bytes.size() < size; ++i) {
      bytes.push_back(at + i < image.size() ? image[at + i] : 0);
    }
    const uint32_t next = fat_entry(image, l, cluster);
    if (bytes.size() < size && next >= end_mark) return std::nullopt;  // ends too soon
    cluster = next;
  }
  return bytes;
}

std::vector<RootFile> root_files(const Bytes& image, const Layout& l) {
  std::vector<RootFile> files;
  for (uint32_t i = 0; i < l.root_entries; ++i) {
    const size_t at = l.root_start + size_t{i} * 32;
    if (at + 32 > image.size()) break;  // zeros: the end of the directory
    if (image[at] == 0) break;
    const uint8_t attributes = image[at + 11];
    if (image[at] == 0xE5 || attributes == 0x0F || (attributes & 0x18) != 0) continue;
    std::string stem(reinterpret_cast<const char*>(&image[at]), 8);
    std::string extension(reinterpret_cast<const char*>(&image[at + 8]), 3);
    if (stem[0] == 0x05) stem[0] = static_cast<char>(0xE5);
    stem.erase(stem.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    RootFile file;
    // Short names are kept in capitals; the case bits of a lower-case one
    // change only how other systems show it.
    file.name = emu::dosname::upper(extension.empty() ? stem : stem + "." + extension);
    file.attributes = attributes;
    file.size = get32(image, at + 28);
    file.bytes = chain_bytes(image, l, get16(image, at + 26), file.size);
    files.push_back(std::move(file));
  }
  return files;
}

bool dos_name(const std::string& name) {
  return emu::dosname::is_valid(name) && !emu::dosname::is_device(name);
}

// Every entry of the medium, below dir: DOS names, files no larger than the
// image, directories that list.
void check_tree(emu::MemoryMedium& medium, const emu::MediumPath& dir, size_t image_size,
                unsigned depth) {
  CHECK(depth < 64);
  const std::vector<std::string>* listed = medium.list(dir);
  CHECK(listed != nullptr);
  const std::vector<std::string> names = *listed;  // valid until the next call only
  for (const std::string& name : names) {
    CHECK(dos_name(name));
    const emu::EntryInfo info = medium.look_up(dir, name);
    CHECK(info.kind == emu::EntryKind::file || info.kind == emu::EntryKind::directory);
    if (info.kind == emu::EntryKind::file) CHECK(info.size <= image_size);
    if (info.kind == emu::EntryKind::directory) {
      emu::MediumPath inner = dir;
      inner.push_back(name);
      check_tree(medium, inner, image_size, depth + 1);
    }
  }
}

void check_medium(emu::MemoryMedium& medium, const Bytes& image, const std::optional<Layout>& l) {
  CHECK(medium.write_protected());
  check_tree(medium, {}, image.size(), 0);
  if (!l) {  // read by the layout of an early format, which its size tells
    CHECK(image.size() == 160 * 1024 || image.size() == 180 * 1024 ||
          image.size() == 320 * 1024 || image.size() == 360 * 1024);
    return;
  }
  const std::vector<RootFile> listed = root_files(image, *l);
  std::map<std::string, int> seen;
  for (const RootFile& file : listed) ++seen[file.name];
  for (const RootFile& file : listed) {
    // Disagreeing allocation, names DOS cannot have, a name twice: damaged.
    CHECK(file.bytes.has_value());
    CHECK(dos_name(file.name));
    CHECK(seen[file.name] == 1);
    const emu::EntryInfo info = medium.look_up({}, file.name);
    CHECK(info.kind == emu::EntryKind::file);
    CHECK(info.size == file.size);
    CHECK((info.attributes & 0x27) == (file.attributes & 0x27));
    const Bytes* bytes = medium.file_bytes(file.name);
    CHECK(bytes != nullptr && *bytes == *file.bytes);
  }
  // Nothing at the root that the directory does not list.
  const std::vector<std::string> names = *medium.list({});
  for (const std::string& name : names) {
    if (medium.look_up({}, name).kind != emu::EntryKind::file) continue;
    CHECK(seen.count(name) != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bytes image;  // kept between inputs: a fresh 2.88 MB each time costs its page faults
  image.assign(data, data + size);
  const std::optional<Layout> layout = layout_of(image);
  if (layout && layout->image_bytes > image.size()) image.resize(layout->image_bytes);
  const fs::path origin = "/fuzz/disk.img";
  try {
    const std::shared_ptr<emu::MemoryMedium> medium = emu::read_image_bytes(image, origin);
    CHECK(medium != nullptr);
    check_medium(*medium, image, layout);
  } catch (const emu::DiskImageError& refusal) {
    const std::string message = refusal.what();
    CHECK(message.rfind(origin.string() + ": ", 0) == 0);
    CHECK(message.size() > origin.string().size() + 2);
    CHECK(message.find('\n') == std::string::npos);
  }
  return 0;
}
