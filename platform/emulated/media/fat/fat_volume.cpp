/*
 * Walks a FAT volume held in memory from the root directory down and copies each file and
 * directory into a MemoryMedium, stopping at the first contradiction. FatReader's constructor
 * checks that the layout fits the image and the FAT, so the later steps can index both without
 * further checks. read_into compares the FAT copies, reads the tree recursively, then looks for
 * clusters nobody claimed. The chain_of_ table links these steps: chain() records there which
 * chain took each cluster. Damage anywhere is thrown as Damaged, and read_fat_volume turns it into
 * the returned message.
 */
#include "media/fat/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "dos/dos_attribute_bits.h"
#include "dos/dos_dates.h"
#include "dos/dos_names.h"
#include "media/fat/little_endian.h"
#include "platform/pc.h"

namespace emu {

namespace {

using Bytes = std::vector<uint8_t>;

// Carries the message for the caller; it is caught in read_fat_volume and does not leave it.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// This attribute value has the volume bit set too, so read_directory must test for it before it
// tests for a volume label.
constexpr uint8_t long_name_piece = 0x0F;

// A name as a message shows it: control characters as \xNN.
std::string shown(const std::string& name) {
  std::string text = "\"";
  // Taken as unsigned, so bytes from 0x80 up are not negative: they would otherwise pass for
  // control characters and index the digits wrongly.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char digits[] = "0123456789ABCDEF";
      text += "\\x";
      text += digits[c >> 4];
      text += digits[c & 15];
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "\"";
}

// The FAT file system of a whole image in memory.
class FatReader {
 public:
  FatReader(std::span<const uint8_t> image, const FatGeometry& g,
            const UnreadableSectors* unreadable = nullptr)
      : image_(image), g_(g), unreadable_(unreadable) {
    root_ = g.root_offset();
    const uint32_t root_bytes = g.root_entries * 32;
    // The root directory is rounded up to whole sectors; the data area, whose first cluster is
    // number 2, begins after it.
    data_ = root_ + (root_bytes + g.bytes_per_sector - 1) / g.bytes_per_sector * g.bytes_per_sector;
    // Clusters are numbered from 2, so 2847 of them end at 2848.
    last_cluster_ = g.data_clusters() + 1;
    fat16_ = g.fat16();
    chain_of_.assign(last_cluster_ + 1, 0);
    if (g.data_clusters() == 0) throw Damaged("its boot sector leaves no room for files");
    if (data_ + uint64_t{g.data_clusters()} * g.cluster_bytes() > image.size()) {
      throw Damaged("its layout reaches past the end of the image");
    }
    // Entries 0 and 1 exist as well, hence the + 1. In FAT12 an entry takes a byte and a half,
    // rounded up: a last cluster of 2848 needs (2849 * 3 + 1) / 2 = 4274 bytes.
    const uint64_t fat_needed = fat16_ ? uint64_t{last_cluster_ + 1} * 2
                                       : (uint64_t{last_cluster_ + 1} * 3 + 1) / 2;
    if (fat_needed > uint64_t{g.sectors_per_fat} * g.bytes_per_sector) {
      throw Damaged("its FAT is too small for its " + std::to_string(g.data_clusters()) +
                    " clusters");
    }
  }

  void read_into(MemoryMedium& medium) {
    Bytes root(image_.begin() + root_, image_.begin() + root_ + g_.root_entries * 32);
    if (auto bad = first_unreadable(root_, data_ - root_)) {
      throw Damaged("the root directory's " + unreadable_->name(*bad) + " cannot be read");
    }
    // The copies are compared first because the chains are followed in the first copy alone. The
    // lost clusters come last: chain_of_ is complete only when the whole tree has been read.
    check_fat_copies();
    read_directory(medium, root, "", 0, 0);
    check_lost_clusters();
  }

 private:
  uint32_t next(uint32_t cluster) const {
    return fat_entry_at(image_.data() + g_.fat_offset(), fat16_, cluster);
  }

  // Every copy of the FAT says the same: which one a program uses must not
  // matter, and the write-back writes the first into them all.
  void check_fat_copies() const {
    const uint64_t size = uint64_t{g_.sectors_per_fat} * g_.bytes_per_sector;
    const auto first = image_.subspan(g_.fat_offset(), size);
    for (uint32_t copy = 1; copy < g_.fat_count; ++copy) {
      const auto other = image_.subspan(g_.fat_offset() + copy * size, size);
      const auto differ = std::mismatch(first.begin(), first.end(), other.begin());
      if (differ.first == first.end()) continue;
      const auto at = static_cast<uint64_t>(differ.first - first.begin());
      throw Damaged("its FAT copies differ (copy " + std::to_string(copy + 1) + " at byte " +
                    std::to_string(at) + " of the FAT)");
    }
  }

  // A cluster the FAT gives out that no file or directory holds is lost:
  // the volume's space is then not what its files take.
  void check_lost_clusters() const {
    uint32_t lost = 0, first = 0;
    for (uint32_t cluster = 2; cluster <= last_cluster_; ++cluster) {
      const uint32_t value = next(cluster);
      // Free and bad clusters rightly have no owner; any other entry must belong to a chain that
      // the walk has followed.
      if (value == 0 || is_bad(value) || chain_of_[cluster] != 0) continue;
      if (lost++ == 0) first = cluster;
    }
    if (lost != 0) {
      throw Damaged(std::to_string(lost) + (lost == 1 ? " cluster is" : " clusters are") +
                    " taken in the FAT but held by no file or directory (the first is cluster " +
                    std::to_string(first) + ")");
    }
  }

  // A subdirectory begins with its "." entry (its own first cluster) and
  // its ".." entry (its parent's, 0 for the root).
  static void check_dots(const Bytes& entries, const std::string& path, uint32_t self,
                         uint32_t parent) {
    // Compares the eleven raw name bytes, the directory bit and the first cluster of the entry at
    // this offset.
    auto is = [&](size_t at, const char* raw, uint32_t cluster) {
      return entries.size() >= at + 32 && std::memcmp(entries.data() + at, raw, 11) == 0 &&
             (entries[at + 11] & DOS_ATTR_DIRECTORY) != 0 && word_at(entries.data(), at + 26) == cluster;
    };
    if (!is(0, ".          ", self) || !is(32, "..         ", parent)) {
      throw Damaged(path + ": its \".\" and \"..\" entries are missing or wrong");
    }
  }
  // A range of values ends a chain, but just one value marks a bad cluster, directly below that
  // range.
  bool is_end(uint32_t value) const { return value >= (fat16_ ? 0xFFF8U : 0xFF8U); }
  bool is_bad(uint32_t value) const { return value == (fat16_ ? 0xFFF7U : 0xFF7U); }

  // The first unreadable sector of a byte range of the volume.
  std::optional<uint32_t> first_unreadable(uint64_t at, uint64_t count) const {
    // Without a table every sector counts as readable, and so does a sector past the table's end.
    if (unreadable_ == nullptr) return std::nullopt;
    const uint32_t size = g_.bytes_per_sector;
    // Rounds outwards, so sectors touched in part count: byte 1536 with a count of 1 and 512-byte
    // sectors looks at sector 3 alone.
    for (uint64_t sector = at / size; sector < (at + count + size - 1) / size; ++sector) {
      if (sector < unreadable_->sectors.size() && unreadable_->sectors[sector]) {
        return static_cast<uint32_t>(sector);
      }
    }
    return std::nullopt;
  }

  // The bytes of a cluster chain, each cluster used by one entry only. A
  // file's unreadable sectors go to lost; a directory (lost null) must have
  // none.
  Bytes chain(uint32_t start, const std::string& path,
              std::vector<MemoryMedium::Unreadable>* lost = nullptr) {
    Bytes bytes;
    // Numbers begin at 1, since 0 in chain_of_ means that no chain has the cluster.
    const uint32_t chain = ++chains_;
    for (uint32_t cluster = start;;) {
      // Must come before chain_of_, the image or the FAT is indexed with this number. It catches a
      // bad start cluster as well as a bad link.
      if (cluster < 2 || cluster > last_cluster_) {
        throw Damaged(path + ": its cluster chain leads to cluster " + std::to_string(cluster) +
                      ", past the volume's last (" + std::to_string(last_cluster_) + ")");
      }
      // The chain's own number means a loop, another number a cluster shared between two entries.
      // As each cluster is taken once, the walk must end.
      if (chain_of_[cluster] == chain) {
        throw Damaged(path + ": its cluster chain loops back to cluster " + std::to_string(cluster));
      }
      if (chain_of_[cluster] != 0) {
        throw Damaged(path + ": cluster " + std::to_string(cluster) +
                      " belongs to another entry as well");
      }
      chain_of_[cluster] = chain;
      const uint64_t offset = data_ + uint64_t{cluster - 2} * g_.cluster_bytes();
      for (uint32_t i = 0; i < g_.sectors_per_cluster; ++i) {
        // One byte is enough to ask about the whole sector it lies in.
        const auto bad = first_unreadable(offset + uint64_t{i} * g_.bytes_per_sector, 1);
        if (!bad) continue;
        if (lost == nullptr) {
          throw Damaged(path + ": the directory's " + unreadable_->name(*bad) +
                        " cannot be read");
        }
        // The offset is counted within the file, before this cluster's bytes are added: in the
        // third cluster of 1024 bytes, the second 512-byte sector is at 2048 + 512 = 2560.
        lost->push_back({static_cast<uint32_t>(bytes.size() + i * g_.bytes_per_sector),
                         g_.bytes_per_sector, unreadable_->name(*bad)});
      }
      const auto at = image_.begin() + offset;
      bytes.insert(bytes.end(), at, at + g_.cluster_bytes());
      const uint32_t following = next(cluster);
      if (is_end(following)) return bytes;
      // Asked here and not left to the range check of the next round, so that the message tells a
      // free cluster from a wild link.
      if (following == 0) {
        throw Damaged(path + ": its cluster chain runs into free cluster " +
                      std::to_string(cluster));
      }
      if (is_bad(following)) {
        throw Damaged(path + ": its cluster chain runs into a bad cluster");
      }
      cluster = following;
    }
  }

  // A long name gathered from its pieces, each 13 UCS-2 characters.
  static void add_piece(const Bytes& entries, size_t at, std::u16string& long_name) {
    // The byte offsets of the 13 characters, which lie in three groups around the piece's
    // attribute, checksum and cluster fields. A zero or 0xFFFF ends the name early.
    static constexpr size_t places[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::u16string piece;
    for (size_t place : places) {
      const auto c = static_cast<char16_t>(word_at(entries.data(), at + place));
      if (c == 0 || c == 0xFFFF) break;
      piece += c;
    }
    long_name = piece + long_name;  // the pieces come last first
  }

  // Refuses the characters and the names "." and ".." that would make a long name something other
  // than a plain file name. Characters outside ASCII are allowed, but the message shows them as
  // question marks.
  static void check_long_name(const std::u16string& long_name, const std::string& path) {
    std::string text;
    bool bad = long_name == u"." || long_name == u"..";
    for (char16_t c : long_name) {
      if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) {
        bad = true;
      }
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    if (bad) throw Damaged(path + ": its long name " + shown(text) + " is no name a file can have");
  }

  // Reads one directory's entries and recurses into its subdirectories. The root has depth 0, an
  // empty dir and self 0, the number that its subdirectories' ".." entries must hold.
  void read_directory(MemoryMedium& medium, const Bytes& entries, const std::string& dir,
                      unsigned depth, uint32_t self) {
    // Shared clusters are refused already, so a directory cannot contain itself; this bounds the
    // recursion for long honest nesting.
    if (depth > 32) throw Damaged(dir + ": directories nest too deep");
    std::set<std::string> names;
    std::u16string long_name;
    // Pieces of a long name wait for the entry they name: one that ends up
    // before a free slot would be taken for the name of the next file put
    // there.
    std::vector<uint8_t> sums;  // each waiting piece's checksum of its entry's name
    auto none_waits = [&] {
      if (!sums.empty()) {
        throw Damaged((dir.empty() ? "\\" : dir) + ": pieces of a long name belong to no entry");
      }
    };
    for (size_t at = 0; at + 32 <= entries.size(); at += 32) {
      const uint8_t first = entries[at];
      const uint8_t attributes = entries[at + 11];
      if (first == 0x00) return none_waits();  // the end of the directory
      if (first == 0xE5) {                     // deleted
        none_waits();
        continue;
      }
      if (attributes == long_name_piece) {
        add_piece(entries, at, long_name);
        sums.push_back(entries[at + 13]);
        continue;
      }
      if ((attributes & DOS_ATTR_VOLUME) != 0) {
        none_waits();
        continue;
      }
      // Kept as stored while the checksum is taken, for the pieces carry the sum of the stored
      // bytes, before 05 is turned back into E5.
      std::string raw(entries.begin() + at, entries.begin() + at + 11);
      const uint8_t sum = name_checksum(raw);
      // True also when no piece waits, so an entry without a long name passes. The result is
      // judged later, once there is a path to name in the message.
      const bool named_here = std::all_of(sums.begin(), sums.end(), [&](uint8_t s) { return s == sum; });
      sums.clear();
      // Skipped only in the first two slots of a subdirectory, where check_dots has already
      // verified them. Anywhere else such a name goes on to the name checks.
      if (depth > 0 && at < 64 && raw == (at == 0 ? ".          " : "..         ")) continue;
      // A stored first byte of E5 would mean a deleted entry, so a name that really begins with it
      // is kept with 05.
      if (raw[0] == 0x05) raw[0] = static_cast<char>(0xE5);
      std::string base = raw.substr(0, 8), extension = raw.substr(8);
      while (!base.empty() && base.back() == ' ') base.pop_back();
      while (!extension.empty() && extension.back() == ' ') extension.pop_back();
      const std::string name = dosname::upper(extension.empty() ? base : base + "." + extension);
      const std::string path = dir + "\\" + name;
      if (!dosname::is_valid(name)) {
        throw Damaged("a directory entry has a name DOS cannot use: " + shown(name));
      }
      if (dosname::is_device(name)) {  // DOS opens the device by that name, never the file
        throw Damaged("a directory entry has a name DOS cannot use: " + shown(name) +
                      " (a device's)");
      }
      if (!named_here) throw Damaged(path + ": its long name was made for another entry's name");
      if (!long_name.empty()) check_long_name(long_name, path);
      long_name.clear();
      if (!names.insert(name).second) throw Damaged(path + ": the name is there twice");

      const uint32_t start = word_at(entries.data(), at + 26);
      const uint32_t size = long_at(entries.data(), at + 28);
      const std::time_t when =
          dosdate::to_host({static_cast<uint16_t>(word_at(entries.data(), at + 22)),
                            static_cast<uint16_t>(word_at(entries.data(), at + 24))});
      const auto kept = static_cast<uint8_t>(attributes & kept_attributes);
      if ((attributes & DOS_ATTR_DIRECTORY) != 0) {
        if (start == 0) throw Damaged(path + ": a directory with no clusters");
        if (size != 0) throw Damaged(path + ": a directory with a size (" + std::to_string(size) + ")");
        // Parents go into the medium before what they contain.
        medium.put_directory(path, when, kept);
        const Bytes inner = chain(start, path);
        check_dots(inner, path, start, self);
        read_directory(medium, inner, path, depth + 1, start);
        continue;
      }
      Bytes bytes;
      std::vector<MemoryMedium::Unreadable> lost;
      if (size > 0 && start < 2) {
        throw Damaged(path + ": the directory says " + std::to_string(size) +
                      " bytes, but gives the file no clusters (start cluster " +
                      std::to_string(start) + ")");
      }
      // A start cluster is followed even when the size is 0; the length check below then refuses
      // the file, so an empty file must have start cluster 0.
      if (start != 0) bytes = chain(start, path, &lost);
      if (bytes.size() < size) {
        throw Damaged(path + ": the directory says " + std::to_string(size) +
                      " bytes, its clusters hold " + std::to_string(bytes.size()));
      }
      // The subtraction is unsigned and relies on the check above. With 1024-byte clusters, 1500
      // bytes in 2048 leave 548, which is fine; in 3072 they leave 1572, a whole cluster too many.
      if (bytes.size() - size >= g_.cluster_bytes() && !bytes.empty()) {
        throw Damaged(path + ": its cluster chain is longer than its " + std::to_string(size) +
                      " bytes need");
      }
      bytes.resize(size);
      medium.put_file(path, std::move(bytes), when, kept);
      for (MemoryMedium::Unreadable& part : lost) {
        // A bad sector that begins past the file's end held only the slack of its last cluster, so
        // the file has lost nothing.
        if (part.offset < size) medium.mark_unreadable(path, std::move(part));
      }
    }
    // A directory may fill its clusters without an end mark, so the check is made here too.
    none_waits();
  }

  // The checksum of an entry's eleven-byte name that its long name's
  // pieces carry.
  static uint8_t name_checksum(const std::string& raw) {
    uint8_t sum = 0;
    // Rotates the sum right by one bit, then adds the byte. For a name that begins "AB" the sum is
    // 0x41, then 0x80 + 0x20 + 0x42 = 0xE2.
    for (char c : raw) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<uint8_t>(c));
    return sum;
  }

  // A view, not a copy: the image must outlive the reader.
  std::span<const uint8_t> image_;
  FatGeometry g_;
  const UnreadableSectors* unreadable_;
  // Byte offsets in the image of the root directory and of cluster 2.
  size_t root_ = 0;
  size_t data_ = 0;
  uint32_t last_cluster_ = 0;
  bool fat16_ = false;
  std::vector<uint32_t> chain_of_;  // by cluster: the chain that has it, or 0
  uint32_t chains_ = 0;
};

}  // namespace

std::string read_fat_volume(std::span<const uint8_t> volume, const FatGeometry& geometry,
                            MemoryMedium& medium, const UnreadableSectors* unreadable) {
  try {
    // The medium is filled during the walk, so when a message is returned it may already hold the
    // entries read before the damage.
    FatReader(volume, geometry, unreadable).read_into(medium);
  } catch (const Damaged& damage) {
    return damage.what();
  }
  medium.set_disk_space({geometry.sectors_per_cluster, geometry.bytes_per_sector,
                         fat_space(volume, geometry).clusters_free, geometry.data_clusters()});
  return "";
}

}  // namespace emu
