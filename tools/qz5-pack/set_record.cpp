/*
 * Keeps the list of what was made in an output folder and uses it to decide what may be replaced
 * or removed. The constructor loads the record, in_the_way and stale consult it, drop and add
 * change it in memory, and the file changes only on write. Where no record was found, made falls
 * back on the serial number in the diskette's image. add only inserts, so a diskette's old file
 * names stay listed until drop is called.
 */
#include "set_record.h"

#include <fstream>

#include "errors.h"

namespace fs = std::filesystem;

namespace qz5pack {

namespace {

constexpr const char* kFirstLine = "# made by qz5-pack diskettes: what it may replace or remove";
// Where a FAT12 diskette's boot sector keeps the volume's serial number.
constexpr std::streamoff kSerialOffset = 0x27;

bool image_has_serial(const fs::path& image, uint32_t serial) {
  std::ifstream in(image, std::ios::binary);
  unsigned char bytes[4] = {};
  in.seekg(kSerialOffset);
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // Stored low byte first: 78 56 34 12 reads as 0x12345678. A missing or short image leaves the
  // stream failed, which gives false.
  const uint32_t found = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
  return in && found == serial;
}

}  // namespace

unsigned diskette_of(const std::string& entry) {
  if (entry.rfind("disk", 0) != 0) return 0;
  // At most four digits are taken, so stoul cannot overflow: disk12.img gives 12, while disk12345
  // leaves a 5 over and gives 0.
  size_t end = 4;
  while (end < entry.size() && end < 8 && entry[end] >= '0' && entry[end] <= '9') ++end;
  if (end == 4) return 0;
  const std::string rest = entry.substr(end);
  if (!rest.empty() && rest != ".img" && rest != ".imd" && rest[0] != '/') return 0;
  return static_cast<unsigned>(std::stoul(entry.substr(4, end - 4)));
}

SetRecord::SetRecord(const fs::path& out) : out_(out) {
  std::ifstream in(out / kName);
  // Taken before the loop, since reading to the end leaves the stream failed. A record with no
  // entries still counts as kept.
  kept_ = static_cast<bool>(in);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#' && diskette_of(line) != 0) made_.insert(line);
  }
}

void SetRecord::add(unsigned number, const fs::path& folder, const fs::path& image,
                    const fs::path& archival) {
  const std::string disk = "disk" + std::to_string(number);
  made_.insert(disk + "/");
  for (const auto& entry : fs::directory_iterator(folder)) {
    made_.insert(disk + "/" + entry.path().filename().string());
  }
  if (!image.empty()) made_.insert(disk + ".img");
  if (!archival.empty()) made_.insert(disk + ".imd");
}

void SetRecord::drop(const std::set<std::string>& entries) {
  for (auto it = made_.begin(); it != made_.end();) {
    // A file goes with its folder: disk1 drops disk1/ and disk1/README.TXT but leaves disk1.img
    // and disk10/.
    const size_t slash = it->find('/');
    const std::string entry = slash == std::string::npos ? *it : it->substr(0, slash);
    it = entries.count(entry) != 0 ? made_.erase(it) : std::next(it);
  }
}

void SetRecord::write() const {
  // Written beside the old record and renamed over it, so a failed write leaves the old one in
  // place. The inner block closes the stream before the rename.
  const fs::path staged = out_ / (std::string(kName) + ".new");
  {
    std::ofstream record(staged, std::ios::trunc);
    record << kFirstLine << '\n';
    for (const std::string& entry : made_) record << entry << '\n';
    record.flush();
    if (!record) throw OutputError(staged.string(), "cannot write the set's record");
  }
  fs::rename(staged, out_ / kName);
}

bool SetRecord::made(const std::string& entry, uint32_t serial) const {
  if (kept_) return made_.count(entry) != 0;
  const size_t dot = entry.find('.');
  const std::string disk = entry.substr(0, std::min(dot, entry.find('/')));
  return image_has_serial(out_ / (disk + ".img"), serial);
}

std::string SetRecord::in_the_way(const std::string& entry, uint32_t serial) const {
  const fs::path path = out_ / entry;
  std::error_code error;
  // symlink_status does not follow links, so a link under one of these names is refused, even one
  // that leads nowhere.
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return "";
  const std::string refusal = path.string() + ": in the way: qz5-pack did not make it";
  const std::string advice = " (move it away, or choose another OUTDIR)";
  const bool image = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".img") == 0;
  const bool archival = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".imd") == 0;
  if (image || archival) {
    if (!made(entry, serial) || !fs::is_regular_file(status)) return refusal + advice;
    if (image && !image_has_serial(path, serial)) {
      return path.string() + ": in the way: another image has taken the place of the one " +
             "qz5-pack made" + advice;
    }
    return "";
  }
  if (!made(entry + (kept_ ? "/" : ""), serial) || !fs::is_directory(status)) {
    return refusal + advice;
  }
  for (const auto& inside : fs::directory_iterator(path, error)) {
    const std::string name = entry + "/" + inside.path().filename().string();
    // Without a record the names cannot be checked, so being a regular file has to do.
    // is_regular_file follows links, hence the separate test for them.
    if ((kept_ && made_.count(name) == 0) || !inside.is_regular_file(error) ||
        inside.is_symlink(error)) {
      return inside.path().string() + ": in the way: qz5-pack did not put it in " +
             path.string() + ", which it would replace (move it away first)";
    }
  }
  if (error) return path.string() + ": in the way: cannot be read: " + error.message();
  return "";
}

std::set<std::string> SetRecord::stale(unsigned count, bool archival_kept) const {
  std::set<std::string> entries;
  for (const std::string& entry : made_) {
    const bool archival = entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".imd") == 0;
    // With count 2 and no ImageDisk copies kept, disk1.imd, disk3/ and disk3/A.TXT come out as
    // disk1.imd and disk3, the form drop expects.
    if (diskette_of(entry) <= count && (archival_kept || !archival)) continue;
    const size_t slash = entry.find('/');
    entries.insert(slash == std::string::npos ? entry : entry.substr(0, slash));
  }
  return entries;
}

}  // namespace qz5pack
