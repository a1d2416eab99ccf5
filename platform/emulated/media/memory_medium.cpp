/*
 * Keeps a DOS directory tree as nodes joined by shared pointers, and answers the medium's calls by
 * walking it from the root. Loading by DOS path goes through split() and add(), while calls by
 * directory and name go through directory() and entry(). open() hands out a file object that
 * shares the node, so bytes written through one handle are at once seen by the others and by
 * file_bytes(). A directory's children map and its names list describe the same entries and must
 * change together.
 */
#include "media/memory_medium.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "dos/dos_names.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr uint16_t read_fault = 30;

// Holds no position and does not know the mode it was opened with: each call names its own offset
// and works straight on the shared node. The path is fixed at opening, so a later rename does not
// alter what where() gives.
class MemoryFile : public MediumFile {
 public:
  MemoryFile(std::shared_ptr<MemoryMedium::Node> node, std::filesystem::path where)
      : node_(std::move(node)), where_(std::move(where)) {}

  uint16_t read(uint32_t position, uint8_t* bytes, uint32_t count, uint32_t* done) override {
    const auto& data = node_->bytes;
    // Bytes left from position: 10 at position 90 of a 100-byte file, 0 at or past the end, where
    // the subtraction would wrap.
    const uint64_t available = position < data.size() ? data.size() - position : 0;
    *done = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    // Tests the clipped range for overlap with each bad part. With a part at 512 of length 512,
    // reading 12 bytes at 500 ends at 511 and succeeds; 13 bytes touch 512 and fail with nothing
    // copied. The sums are 64-bit so that ends beyond 4 GB do not wrap.
    for (const MemoryMedium::Unreadable& part : node_->unreadable) {
      if (*done > 0 && position < uint64_t{part.offset} + part.length &&
          part.offset < uint64_t{position} + *done) {
        *done = 0;
        return read_fault;
      }
    }
    if (*done > 0) std::memcpy(bytes, data.data() + position, *done);
    return 0;
  }

  uint16_t write(uint32_t position, const uint8_t* bytes, uint32_t count,
                 uint32_t* done) override {
    auto& data = node_->bytes;
    const uint64_t end = uint64_t{position} + count;
    // Growing fills the gap with zeros: a write at 10 into a 4-byte file leaves bytes 4 to 9 zero.
    // A count of 0 can also extend the file up to position, but never cuts it.
    if (end > data.size()) data.resize(end);
    if (count > 0) std::memcpy(data.data() + position, bytes, count);
    *done = count;
    return 0;
  }

  uint64_t size() const override { return node_->bytes.size(); }

  uint16_t resize(uint32_t size) override {
    node_->bytes.resize(size);
    return 0;
  }

  void set_modified(std::time_t when) override { node_->modified = when; }
  const std::filesystem::path& where() const override { return where_; }

 private:
  std::shared_ptr<MemoryMedium::Node> node_;
  std::filesystem::path where_;
};

}  // namespace

MemoryMedium::MemoryMedium(std::filesystem::path origin, bool fixed)
    : origin_(std::move(origin)),
      fixed_(fixed),
      write_protected_(fixed),
      root_(std::make_shared<Node>()) {
  root_->is_directory = true;
}

// A fixed medium refuses either setting and reports false. The flag is only kept for the caller to
// ask: put_file(), open() and the other changes here do not test it, so a fixed medium can still
// be filled.
bool MemoryMedium::set_write_protected(bool protect) {
  if (fixed_) return false;
  write_protected_ = protect;
  return true;
}

MediumPath MemoryMedium::split(std::string_view dos_path) {
  MediumPath parts;
  size_t start = 0;
  // Runs one step past the last character, so that the end closes the last part as a separator
  // would. Empty parts are dropped: "\\SUB//A.TXT" gives SUB and A.TXT, and "\\" alone gives an
  // empty path, the root.
  for (size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || dos_path[i] == '\\' || dos_path[i] == '/') {
      if (i > start) parts.push_back(dosname::upper(dos_path.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

// Finds or makes an entry; one already there of the same kind is returned with its contents. The
// name is checked before the map is touched, so a bad one throws without leaving an empty slot
// behind.
std::shared_ptr<MemoryMedium::Node> MemoryMedium::add(Node& parent, const std::string& name,
                                                      bool is_directory) {
  if (!dosname::is_valid(name)) throw std::invalid_argument("not a DOS name: " + name);
  auto& slot = parent.children[name];
  if (!slot) {
    slot = std::make_shared<Node>();
    slot->is_directory = is_directory;
    parent.name_added(name);
  }
  if (slot->is_directory != is_directory) {
    throw std::invalid_argument(name + " is already there as another kind of entry");
  }
  return slot;
}

void MemoryMedium::put_file(std::string_view dos_path, std::vector<uint8_t> bytes,
                            std::time_t modified, uint8_t attributes) {
  MediumPath parts = split(dos_path);
  if (parts.empty()) throw std::invalid_argument("a file needs a name");
  const std::string name = parts.back();
  parts.pop_back();
  Node* parent = root_.get();
  // The raw pointer outlives the returned shared pointer because the parent's map owns the node
  // too. Directories made before a later part throws stay in the tree.
  for (const std::string& part : parts) parent = add(*parent, part, true).get();
  auto node = add(*parent, name, false);
  node->bytes = std::move(bytes);
  node->modified = modified;
  node->attributes = attributes;
}

// Only the last directory gets the time and attributes; an empty path sets the root's own.
void MemoryMedium::put_directory(std::string_view dos_path, std::time_t modified,
                                 uint8_t attributes) {
  Node* node = root_.get();
  for (const std::string& part : split(dos_path)) node = add(*node, part, true).get();
  node->modified = modified;
  node->attributes = static_cast<uint8_t>(attributes & ~DOS_ATTR_READ_ONLY);
}

const std::vector<uint8_t>* MemoryMedium::file_bytes(std::string_view dos_path) const {
  MediumPath parts = split(dos_path);
  if (parts.empty()) return nullptr;
  const std::string name = parts.back();
  parts.pop_back();
  const Node* node = entry(parts, name);
  return node != nullptr && !node->is_directory ? &node->bytes : nullptr;
}

void MemoryMedium::mark_unreadable(std::string_view dos_path, Unreadable part) {
  MediumPath parts = split(dos_path);
  if (parts.empty()) throw std::invalid_argument("a file needs a name");
  const std::string name = parts.back();
  parts.pop_back();
  Node* node = entry(parts, name);
  if (node == nullptr || node->is_directory) throw std::invalid_argument("no such file");
  node->unreadable.push_back(std::move(part));
}

std::vector<MemoryMedium::Unreadable> MemoryMedium::unreadable_parts(
    std::string_view dos_path) const {
  MediumPath parts = split(dos_path);
  if (parts.empty()) return {};
  const std::string name = parts.back();
  parts.pop_back();
  const Node* node = entry(parts, name);
  return node != nullptr && !node->is_directory ? node->unreadable : std::vector<Unreadable>{};
}

// Names are matched exactly, so callers must pass them in capitals, as split() makes them.
MemoryMedium::Node* MemoryMedium::directory(std::span<const std::string> dir) const {
  Node* node = root_.get();
  for (const std::string& part : dir) {
    auto it = node->children.find(part);
    if (it == node->children.end() || !it->second->is_directory) return nullptr;
    node = it->second.get();
  }
  return node;
}

// Gives nullptr both for a missing directory and for a missing name; a caller that needs different
// errors for the two calls directory() first, as open() does.
MemoryMedium::Node* MemoryMedium::entry(std::span<const std::string> dir,
                                        const std::string& name) const {
  Node* parent = directory(dir);
  if (parent == nullptr) return nullptr;
  auto it = parent->children.find(name);
  return it == parent->children.end() ? nullptr : it->second.get();
}

const MemoryMedium::Node* MemoryMedium::node_at(const MediumPath& path) const {
  // Taken first, since size() - 1 would wrap on an empty path.
  if (path.empty()) return root_.get();
  return entry(std::span(path).first(path.size() - 1), path.back());
}

void MemoryMedium::Node::name_added(const std::string& name) {
  // Comparing with the last name is enough while the list is in order: B after A keeps it so, A
  // after B sets the flag, which then stays until list() sorts.
  if (!names.empty() && name < names.back()) names_unsorted = true;
  names.push_back(name);
}

void MemoryMedium::Node::name_removed(const std::string& name) {
  // A binary search needs sorted names, so an unsorted list is searched from the start.
  const auto at = names_unsorted ? std::find(names.begin(), names.end(), name)
                                 : std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) names.erase(at);
}

const std::vector<std::string>* MemoryMedium::list(const MediumPath& dir) {
  Node* node = directory(dir);
  if (node == nullptr) return nullptr;
  if (node->names_unsorted) {
    std::sort(node->names.begin(), node->names.end());
    node->names_unsorted = false;
  }
  return &node->names;
}

EntryInfo MemoryMedium::look_up(const MediumPath& dir, const std::string& name) {
  const Node* node = name.empty() ? directory(dir) : entry(dir, name);
  if (node == nullptr) return {};
  return {node->is_directory ? EntryKind::directory : EntryKind::file,
          node->is_directory ? 0 : node->bytes.size(), node->modified, node->attributes};
}

uint16_t MemoryMedium::open(const MediumPath& dir, const std::string& name, OpenMode mode,
                            std::unique_ptr<MediumFile>* file) {
  Node* parent = directory(dir);
  if (parent == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  auto it = parent->children.find(name);
  std::shared_ptr<Node> node;
  if (it != parent->children.end()) node = it->second;
  if (node && node->is_directory) return DOS_ERR_ACCESS_DENIED;
  if (mode == OpenMode::create) {
    if (!node) {
      node = add(*parent, name, false);
      node->modified = std::time(nullptr);
    }
    // Cuts the existing node in place, so handles already open on it see the file empty too; its
    // time and attributes stay.
    node->bytes.clear();
  } else if (!node) {
    return DOS_ERR_FILE_NOT_FOUND;
  }
  *file = std::make_unique<MemoryFile>(node, where(dir, name));
  return 0;
}

uint16_t MemoryMedium::make_dir(const MediumPath& dir, const std::string& name) {
  Node* parent = directory(dir);
  if (parent == nullptr) return DOS_ERR_PATH_NOT_FOUND;
  if (parent->children.count(name) != 0) return DOS_ERR_ACCESS_DENIED;
  add(*parent, name, true)->modified = std::time(nullptr);
  return 0;
}

uint16_t MemoryMedium::set_attributes(const MediumPath& dir, const std::string& name,
                                      uint8_t attributes) {
  Node* node = entry(dir, name);
  if (node == nullptr) return DOS_ERR_FILE_NOT_FOUND;
  node->attributes = node->is_directory ? static_cast<uint8_t>(attributes & ~DOS_ATTR_READ_ONLY)
                                        : attributes;
  return 0;
}

// Made as one string and parsed once: it is asked for at every open.
std::filesystem::path MemoryMedium::where(const MediumPath& dir, const std::string& name) {
  // Builds the path without looking anything up, so it also serves names that do not exist: origin
  // "memory", directory SUB and name A.TXT give memory/SUB/A.TXT.
  std::string path = origin_.native();
  auto add = [&](const std::string& part) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
  };
  for (const std::string& part : dir) add(part);
  if (!name.empty()) add(name);
  return path;
}

}  // namespace emu
