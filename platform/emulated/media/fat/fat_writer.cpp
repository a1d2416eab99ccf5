/*
 * Changes files and directories in a FAT volume inside an open file. The constructor loads the
 * first FAT and the root directory; other directories are loaded when a path first needs them and
 * stay in directories_. Operations change the FAT and the directories in memory only, while file
 * data goes out through one pending run of adjacent bytes. finish() must come last: it writes the
 * changed directories and FAT sectors and flushes the run. Failures are thrown as ImageWriteError,
 * with no undoing of what was changed before.
 */
#include "media/fat/fat_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_attribute_bits.h"
#include "dos/dos_dates.h"
#include "media/fat/little_endian.h"
#include "platform/host/host_error.h"

namespace emu {

namespace {

constexpr size_t kEntry = 32;
constexpr uint8_t kLongNamePiece = 0x0F;
constexpr uint8_t kDeleted = 0xE5;

std::string shown(const MediumPath& path) {
  std::string text;
  for (const std::string& part : path) text += "\\" + part;
  return path.empty() ? "\\" : text;
}

// The path must not be empty: the root has no parent.
MediumPath parent_of(const MediumPath& path) { return MediumPath(path.begin(), path.end() - 1); }

// A DOS name as its entry holds it: eleven bytes, the base and the
// extension each padded with blanks; a first byte of E5 is kept as 05.
std::string entry_name(const std::string& name) {
  // Splits at the first dot, and resize both pads and cuts: "A.TXT" becomes "A", seven blanks and
  // "TXT". Directory::named is keyed by this form, so find depends on it matching the stored bytes
  // exactly.
  const size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  std::string raw = base + extension;
  if (static_cast<uint8_t>(raw[0]) == kDeleted) raw[0] = 0x05;
  return raw;
}

// Stores the low 16 bits, low byte first; anything above them is dropped.
void put_word(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put_long(uint8_t* at, uint32_t value) {
  put_word(at, value);
  put_word(at + 2, value >> 16);
}

void put_modified(uint8_t* entry, std::time_t modified) {
  const dosdate::Words words = dosdate::from_host(modified);
  put_word(entry + 22, words.time);
  put_word(entry + 24, words.date);
}

// A new entry: its name, attributes, first cluster and size, made and
// modified at the same moment.
void fill_entry(uint8_t* entry, const std::string& raw_name, uint8_t attributes, uint32_t first,
                uint32_t size, std::time_t modified) {
  std::memset(entry, 0, kEntry);
  std::memcpy(entry, raw_name.data(), 11);
  entry[11] = attributes;
  // Must come before the two copies below, which take their time and date from the words it
  // writes.
  put_modified(entry, modified);
  std::memcpy(entry + 14, entry + 22, 4);  // made
  std::memcpy(entry + 18, entry + 24, 2);  // last read
  put_word(entry + 26, first);
  put_long(entry + 28, size);
}

// Leaves only the bits in kept_attributes. For a directory the callers put the directory bit in
// themselves.
uint8_t file_attributes(uint8_t attributes) {
  return static_cast<uint8_t>(attributes & kept_attributes);
}

}  // namespace

FatWriter::FatWriter(int fd, uint64_t offset, const FatGeometry& geometry)
    : fd_(fd),
      offset_(offset),
      g_(geometry),
      fat16_(geometry.fat16()),
      last_cluster_(geometry.data_clusters() + 1) {
  fat_.resize(uint64_t{g_.sectors_per_fat} * g_.bytes_per_sector);
  read(g_.fat_offset(), fat_);
  // The same bound as the reader's: with it, next and set_next can index fat_ for any cluster up
  // to the last without a check of their own.
  const uint64_t needed = fat16_ ? uint64_t{last_cluster_ + 1} * 2 : (uint64_t{last_cluster_ + 1} * 3 + 1) / 2;
  if (needed > fat_.size()) throw ImageWriteError("its FAT is too small for its clusters");
  Directory root;
  root.entries.resize(uint64_t{g_.root_entries} * kEntry);
  read(g_.root_offset(), root.entries);
  index(root);
  // The empty path stands for the root, where the recursion in directory() ends. A first cluster
  // of 0 tells new_slot and finish that it has a fixed region and no chain.
  directories_[{}] = std::move(root);
}

// Reads from the file itself and does not see bytes still waiting in pending_. That works because
// directories are written out only by finish and are kept in memory until then.
void FatWriter::read(uint64_t at, std::span<uint8_t> bytes) const {
  for (size_t got = 0; got < bytes.size();) {
    // A call may give fewer bytes than asked for, so the rest is asked for again; 0 means that the
    // file has ended.
    const ssize_t n = pread(fd_, bytes.data() + got, bytes.size() - got,
                            static_cast<off_t>(offset_ + at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw ImageWriteError("cannot read the new copy: " +
                            (n < 0 ? host_error_text(errno) : std::string("it is cut short")));
    }
    got += static_cast<size_t>(n);
  }
}

// A run is cut at kPendingMost bytes: the one buffer is then used again,
// warm, instead of growing through the whole of the files' data.
void FatWriter::pend(uint64_t at, size_t count) {
  // A new run begins when the bytes do not continue the last one. A block larger than kPendingMost
  // still goes whole into the emptied buffer. The caller must append exactly count bytes next, or
  // the run's position is wrong.
  if (pending_.empty() || pending_at_ + pending_.size() != at ||
      pending_.size() + count > kPendingMost) {
    flush();
    pending_at_ = at;
  }
}

void FatWriter::write(uint64_t at, std::span<const uint8_t> bytes) {
  pend(at, bytes.size());
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void FatWriter::write_zeros(uint64_t at, size_t count) {
  pend(at, count);
  pending_.resize(pending_.size() + count, 0);
}

void FatWriter::flush() {
  for (size_t put = 0; put < pending_.size();) {
    const ssize_t n = pwrite(fd_, pending_.data() + put, pending_.size() - put,
                             static_cast<off_t>(offset_ + pending_at_ + put));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ImageWriteError("cannot write the new copy: " + host_error_text(errno));
    // After a short write the loop goes on with what remains.
    put += static_cast<size_t>(n);
  }
  // Keeps the buffer's capacity for the next run.
  pending_.clear();
}

uint32_t FatWriter::next(uint32_t cluster) const {
  if (fat16_) return word_at(fat_.data(), size_t{cluster} * 2);
  // Two FAT12 entries share three bytes. If the pair read is 0x1234, an odd cluster's entry is
  // 0x123 and an even one's is 0x234.
  const uint32_t pair = word_at(fat_.data(), size_t{cluster} * 3 / 2);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
}

void FatWriter::set_next(uint32_t cluster, uint32_t value) {
  const size_t byte = fat16_ ? size_t{cluster} * 2 : size_t{cluster} * 3 / 2;
  // Widens the one byte range that finish will write to cover this entry, which touches two bytes
  // in either kind of FAT.
  fat_changed_from_ = std::min(fat_changed_from_, byte);
  fat_changed_to_ = std::max(fat_changed_to_, byte + 2);
  if (fat16_) {
    put_word(&fat_[byte], value);
    return;
  }
  uint8_t* at = &fat_[byte];
  // The half byte shared with the neighbouring entry must survive. For value 0xABC, cluster 4 puts
  // BC in byte 6 and A in the low half of byte 7; cluster 5 puts C in the high half of byte 7 and
  // AB in byte 8.
  if ((cluster & 1) == 0) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>((at[1] & 0xF0) | ((value >> 8) & 0x0F));
  } else {
    at[0] = static_cast<uint8_t>((at[0] & 0x0F) | ((value << 4) & 0xF0));
    at[1] = static_cast<uint8_t>(value >> 4);
  }
}

uint64_t FatWriter::cluster_offset(uint32_t cluster) const {
  const uint64_t root_bytes = uint64_t{g_.root_entries} * kEntry;
  const uint64_t data = g_.root_offset() + (root_bytes + g_.bytes_per_sector - 1) /
                                               g_.bytes_per_sector * g_.bytes_per_sector;
  // The data area begins with cluster 2, so smaller numbers must not come here. If it begins at
  // byte 16896 and clusters have 512 bytes, cluster 3 is at 17408.
  return data + uint64_t{cluster - 2} * g_.cluster_bytes();
}

// The clusters of a chain, which the volume's check at the load found
// whole; a chain that breaks off or loops is still refused.
std::vector<uint32_t> FatWriter::chain(uint32_t first, const std::string& shown) const {
  std::vector<uint32_t> clusters;
  for (uint32_t cluster = first; !is_end(cluster); cluster = next(cluster)) {
    // A first cluster of 0 or a link to a free cluster fails the lower bound. Only a loop can
    // gather more clusters than the volume has, so the count ends it.
    if (cluster < 2 || cluster > last_cluster_ || clusters.size() > last_cluster_) {
      throw ImageWriteError(shown + ": its cluster chain is broken");
    }
    clusters.push_back(cluster);
  }
  return clusters;
}

std::vector<uint32_t> FatWriter::allocate(uint32_t count) {
  std::vector<uint32_t> clusters;
  // Goes on from where the last search stopped and wraps round, looking at each cluster once at
  // most. Found clusters still read as free here, so a second round could take one twice.
  for (uint32_t looked = 0; clusters.size() < count && looked < last_cluster_ - 1; ++looked) {
    if (next(cursor_) == 0) clusters.push_back(cursor_);
    cursor_ = cursor_ == last_cluster_ ? 2 : cursor_ + 1;
  }
  if (clusters.size() < count) throw ImageWriteError("the volume has no room left for it");
  // Linked only after enough were found: a full volume leaves the FAT as it was.
  for (size_t i = 0; i < clusters.size(); ++i) {
    set_next(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : end_mark());
  }
  return clusters;
}

void FatWriter::free_chain(uint32_t first) {
  // A file without data has first cluster 0 and nothing to free.
  if (first < 2) return;
  // chain() gathers the whole list before the first entry is cleared, since clearing destroys the
  // links. The cursor then moves back so that the freed room is found soon.
  for (uint32_t cluster : chain(first, "a freed file")) set_next(cluster, 0);
  cursor_ = std::min(cursor_, first);
}

FatWriter::Directory FatWriter::load_directory(uint32_t first, const std::string& shown) {
  Directory dir;
  dir.first = first;
  dir.clusters = chain(first, shown);
  // The clusters are joined in chain order, so slice i of entries belongs to clusters[i]; finish
  // writes them back by the same rule.
  dir.entries.resize(dir.clusters.size() * g_.cluster_bytes());
  for (size_t i = 0; i < dir.clusters.size(); ++i) {
    read(cluster_offset(dir.clusters[i]),
         std::span(dir.entries).subspan(i * g_.cluster_bytes(), g_.cluster_bytes()));
  }
  index(dir);
  return dir;
}

void FatWriter::index(Directory& dir) {
  for (size_t at = 0; at + kEntry <= dir.entries.size(); at += kEntry) {
    const uint8_t* entry = dir.entries.data() + at;
    if (entry[0] == 0) break;
    if (entry[0] == kDeleted || entry[11] == kLongNamePiece || (entry[11] & DOS_ATTR_VOLUME) != 0) {
      continue;
    }
    // Keyed by the eleven stored bytes, with the entry's byte offset as value.
    dir.named.emplace(std::string(reinterpret_cast<const char*>(entry), 11), at);
  }
}

// Reads the key from the entry itself, so the entry must be filled first.
void FatWriter::name_entry(Directory& dir, size_t at) {
  dir.named[std::string(reinterpret_cast<const char*>(dir.entries.data() + at), 11)] = at;
}

// Must run before the entry's first byte becomes kDeleted, or the key no longer matches. Lowering
// free_from keeps its rule that no free slot lies before it.
void FatWriter::unname_entry(Directory& dir, size_t at) {
  dir.named.erase(std::string(reinterpret_cast<const char*>(dir.entries.data() + at), 11));
  dir.free_from = std::min(dir.free_from, at);
}

// Loads missing parents first, by recursion. The returned reference stays good while other
// directories are loaded, until this one is erased or moved by a rename.
FatWriter::Directory& FatWriter::directory(const MediumPath& path) {
  if (auto it = directories_.find(path); it != directories_.end()) return it->second;
  Directory& parent = directory(parent_of(path));
  const size_t at = existing(parent, path);
  if ((parent.entries[at + 11] & DOS_ATTR_DIRECTORY) == 0) {
    throw ImageWriteError(shown(path) + " is not a directory on the volume");
  }
  Directory dir = load_directory(word_at(parent.entries.data(), at + 26), shown(path));
  return directories_[path] = std::move(dir);
}

long FatWriter::find(const Directory& dir, const std::string& name) const {
  const auto found = dir.named.find(entry_name(name));
  return found == dir.named.end() ? -1 : static_cast<long>(found->second);
}

size_t FatWriter::existing(Directory& dir, const MediumPath& path) {
  const long at = find(dir, path.back());
  if (at < 0) throw ImageWriteError(shown(path) + " is not on the volume");
  return static_cast<size_t>(at);
}

// The first free slot, or a cluster more for a subdirectory that is full
// (the root's region is fixed). A slot that was the directory's end
// leaves the end after it.
size_t FatWriter::new_slot(Directory& dir) {
  for (size_t at = dir.free_from; at + kEntry <= dir.entries.size(); at += kEntry) {
    const uint8_t first = dir.entries[at];
    dir.free_from = at;  // filled, it is passed over by the next search
    if (first == 0 || first == kDeleted) return at;
  }
  if (dir.first == 0) throw ImageWriteError("the root directory is full");
  const uint32_t cluster = allocate(1).front();
  // allocate has already given the new cluster an end mark, so linking it behind the last one
  // keeps the chain whole.
  set_next(dir.clusters.back(), cluster);
  dir.clusters.push_back(cluster);
  const size_t at = dir.entries.size();
  // The zeros mark the directory's end after the new entry. Growing may move the buffer, so
  // pointers into entries taken before new_slot must not be used after it.
  dir.entries.resize(at + g_.cluster_bytes(), 0);
  dir.free_from = at;
  return at;
}

// The pieces of a long name that come just before an entry.
void FatWriter::drop_long_name(Directory& dir, size_t at) {
  // Walks backwards. A deleted piece still has its attribute byte, so the first byte must be
  // tested too. Pieces left behind would belong to no entry, which the volume reader refuses.
  while (at >= kEntry && dir.entries[at - kEntry + 11] == kLongNamePiece &&
         dir.entries[at - kEntry] != kDeleted) {
    at -= kEntry;
    dir.entries[at] = kDeleted;
    dir.free_from = std::min(dir.free_from, at);
  }
}

void FatWriter::make_directory(const MediumPath& path, std::time_t modified, uint8_t attributes) {
  Directory& parent = directory(parent_of(path));
  if (find(parent, path.back()) >= 0) throw ImageWriteError(shown(path) + " is there already");
  const size_t at = new_slot(parent);
  Directory made;
  made.first = allocate(1).front();
  made.clusters = {made.first};
  made.entries.assign(g_.cluster_bytes(), 0);
  made.changed = true;
  fill_entry(made.entries.data(), ".          ", DOS_ATTR_DIRECTORY, made.first, 0, modified);
  // The parent's first cluster is 0 when the parent is the root, as the reader's check of ".."
  // expects.
  fill_entry(made.entries.data() + kEntry, "..         ", DOS_ATTR_DIRECTORY, parent.first, 0,
             modified);
  const auto kind = static_cast<uint8_t>(DOS_ATTR_DIRECTORY | file_attributes(attributes));
  fill_entry(parent.entries.data() + at, entry_name(path.back()), kind, made.first, 0, modified);
  name_entry(parent, at);
  parent.changed = true;
  // Later calls must find it here: its cluster in the file holds nothing of it until finish.
  directories_[path] = std::move(made);
}

void FatWriter::write_file(const MediumPath& path, std::span<const uint8_t> bytes,
                           std::time_t modified, uint8_t attributes) {
  Directory& dir = directory(parent_of(path));
  long found = find(dir, path.back());
  if (found >= 0 && (dir.entries[static_cast<size_t>(found) + 11] & DOS_ATTR_DIRECTORY) != 0) {
    throw ImageWriteError(shown(path) + " is a directory on the volume");
  }
  // The old clusters are freed before new ones are sought, so a file can be rewritten on a full
  // volume in its own room.
  if (found >= 0) free_chain(word_at(dir.entries.data(), static_cast<size_t>(found) + 26));
  const uint32_t cluster_bytes = g_.cluster_bytes();
  // Rounded up: 1500 bytes in 1024-byte clusters need 2523 / 1024 = 2. The second then gets 476
  // bytes of data and 548 zeros. No bytes need no cluster.
  const auto count = static_cast<uint32_t>((bytes.size() + cluster_bytes - 1) / cluster_bytes);
  const std::vector<uint32_t> clusters = allocate(count);
  for (size_t i = 0; i < clusters.size(); ++i) {
    const std::span<const uint8_t> part =
        bytes.subspan(i * cluster_bytes, std::min<size_t>(cluster_bytes, bytes.size() - i * cluster_bytes));
    write(cluster_offset(clusters[i]), part);
    if (part.size() < cluster_bytes) {  // the rest of the last cluster, cleared
      write_zeros(cluster_offset(clusters[i]) + part.size(), cluster_bytes - part.size());
    }
  }
  const uint32_t first = clusters.empty() ? 0 : clusters.front();
  const uint8_t kept = file_attributes(attributes);
  if (found < 0) {
    // The pointer to the entry is taken only after new_slot, which may have moved the buffer.
    found = static_cast<long>(new_slot(dir));
    fill_entry(dir.entries.data() + found, entry_name(path.back()), kept, first, static_cast<uint32_t>(bytes.size()),
               modified);
    name_entry(dir, static_cast<size_t>(found));
  } else {
    // An entry that exists keeps its slot, its name, its long name and the time it was made.
    uint8_t* entry = dir.entries.data() + found;
    entry[11] = kept;
    put_modified(entry, modified);
    put_word(entry + 26, first);
    put_long(entry + 28, static_cast<uint32_t>(bytes.size()));
  }
  dir.changed = true;
}

void FatWriter::set_attributes(const MediumPath& path, uint8_t attributes) {
  if (path.empty()) return;  // the root has no entry
  Directory& dir = directory(parent_of(path));
  uint8_t& kind = dir.entries[existing(dir, path) + 11];
  // The directory bit comes from the entry and not from the caller, so a change of attributes
  // cannot turn a file into a directory or back.
  kind = static_cast<uint8_t>((kind & DOS_ATTR_DIRECTORY) | file_attributes(attributes));
  dir.changed = true;
}

void FatWriter::remove(const MediumPath& path) {
  Directory& dir = directory(parent_of(path));
  const size_t at = existing(dir, path);
  const uint32_t first = word_at(dir.entries.data(), at + 26);
  if ((dir.entries[at + 11] & DOS_ATTR_DIRECTORY) != 0) {
    const Directory& gone = directory(path);
    // Starts after "." and "..". Everything is checked before the first change, so a directory
    // that is not empty stays untouched.
    for (size_t slot = 2 * kEntry; slot + kEntry <= gone.entries.size(); slot += kEntry) {
      const uint8_t mark = gone.entries[slot];
      if (mark == 0) break;
      if (mark != kDeleted) throw ImageWriteError(shown(path) + " is not empty on the volume");
    }
    // Otherwise finish could write the removed directory over clusters that a new file has since
    // taken.
    directories_.erase(path);
  }
  free_chain(first);
  drop_long_name(dir, at);
  unname_entry(dir, at);
  dir.entries[at] = kDeleted;
  dir.changed = true;
}

void FatWriter::rename(const MediumPath& path, const MediumPath& new_path) {
  Directory& from = directory(parent_of(path));
  const size_t at = existing(from, path);
  const bool is_directory = (from.entries[at + 11] & DOS_ATTR_DIRECTORY) != 0;
  // A move would leave the directory's ".." entry pointing to its old parent.
  if (is_directory && parent_of(path) != parent_of(new_path)) {
    throw ImageWriteError(shown(path) + ": a directory is renamed in its own directory only");
  }
  uint8_t entry[kEntry];
  // Copied out because the old slot is marked deleted and new_slot may move the buffer when both
  // directories are the same. Size, dates and first cluster come along; only the name changes.
  std::memcpy(entry, from.entries.data() + at, kEntry);
  std::memcpy(entry, entry_name(new_path.back()).data(), 11);
  Directory& to = directory(parent_of(new_path));
  // The last check before anything changes. It also refuses a rename to the name the entry already
  // has.
  if (find(to, new_path.back()) >= 0) throw ImageWriteError(shown(new_path) + " is there already");
  drop_long_name(from, at);
  unname_entry(from, at);
  from.entries[at] = kDeleted;
  from.changed = true;
  // Within one directory this may be the very slot just freed.
  const size_t slot = new_slot(to);
  std::memcpy(to.entries.data() + slot, entry, kEntry);
  name_entry(to, slot);
  to.changed = true;
  if (is_directory) {
    // Its entries (and those of directories within it) go with it.
    std::map<MediumPath, Directory> moved;
    for (auto it = directories_.begin(); it != directories_.end();) {
      const MediumPath& p = it->first;
      // Matches the directory itself and all loaded ones below it: when \A becomes \B, \A\C
      // becomes \B\C. They are gathered in a separate map so that the loop does not meet the new
      // keys.
      if (p.size() >= path.size() && std::equal(path.begin(), path.end(), p.begin())) {
        MediumPath renamed = new_path;
        renamed.insert(renamed.end(), p.begin() + static_cast<std::ptrdiff_t>(path.size()), p.end());
        moved[renamed] = std::move(it->second);
        it = directories_.erase(it);
      } else {
        ++it;
      }
    }
    directories_.merge(moved);
  }
}

void FatWriter::finish() {
  for (const auto& [path, dir] : directories_) {
    if (!dir.changed) continue;
    if (dir.first == 0) {
      write(g_.root_offset(), dir.entries);
      continue;
    }
    for (size_t i = 0; i < dir.clusters.size(); ++i) {
      write(cluster_offset(dir.clusters[i]),
            std::span(dir.entries).subspan(i * g_.cluster_bytes(), g_.cluster_bytes()));
    }
  }
  // Of each copy of the FAT, only the sectors that hold changed entries.
  if (fat_changed_from_ < fat_changed_to_) {
    const size_t sector = g_.bytes_per_sector;
    // Widened to whole sectors: with 512-byte sectors, changed bytes 700 to 1030 give 512 to 1536.
    const size_t from = fat_changed_from_ / sector * sector;
    const size_t to = std::min(fat_.size(), (fat_changed_to_ + sector - 1) / sector * sector);
    const std::span<const uint8_t> changed = std::span(fat_).subspan(from, to - from);
    // The copies must stay equal, for the reader refuses a volume where they differ. Unchanged
    // sectors are left alone, which relies on the copies having agreed before.
    for (uint32_t copy = 0; copy < g_.fat_count; ++copy) {
      write(g_.fat_offset() + uint64_t{copy} * fat_.size() + from, changed);
    }
  }
  // The last run is still in memory here.
  flush();
}

}  // namespace emu
