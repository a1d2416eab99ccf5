// Handles: create, open, close, read, write and move the file pointer.
#include <algorithm>

#include "dos/dos_attribute_bits.h"
#include "dos/dos_files.h"
#include "dos/dos_names.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// A transfer stays inside the segment of its far address.
uint16_t within_segment(uint16_t offset, uint16_t count) {
  return static_cast<uint16_t>(std::min<uint32_t>(count, 0x10000U - offset));
}

}  // namespace

// The attributes of an open file, through the file where its medium can,
// else by name; nullopt when the name holds no file now.
std::optional<uint8_t> DosFiles::attributes_of(Handle& file) const {
  if (const std::optional<uint8_t> own = file.file->attributes()) return own;
  const EntryInfo entry = file.medium->look_up(file.parts, file.name);
  if (entry.kind != EntryKind::file) return std::nullopt;
  return entry.attributes;
}

void DosFiles::mark(Handle& file, uint8_t attributes) const {
  if (file.file->set_attributes(attributes)) return;
  file.medium->set_attributes(file.parts, file.name, attributes);
}

void DosFiles::note_written(Handle& file) {
  file.written = true;
  file.written_since_stamp = file.stamped;
}

int DosFiles::free_handle() const {
  for (unsigned i = 0; i < handle_count; ++i) {
    if (handles_[i].kind == Handle::Kind::free) return static_cast<int>(i);
  }
  return -1;
}

// A service on an open file is another call on its medium, as one by name is.
// One on a file of another medium leaves the files kept from closes as they
// are: it goes through its own descriptor and changes no name; what it may
// change of a kept file (were both the same host file) is asked again by
// the open that the kept file serves.
DosFiles::Handle* DosFiles::file_handle(uint16_t handle) {
  if (handle >= handle_count || handles_[handle].kind == Handle::Kind::free) return nullptr;
  Handle* h = &handles_[handle];
  if (std::find(keeping_.begin(), keeping_.end(), h->medium) != keeping_.end()) release_kept();
  if (h->medium) h->medium->next_call();
  return h;
}

// Both ways of making a handle end here: the medium opens the file.
uint16_t DosFiles::open_handle(const ResolvedPath& path, OpenMode mode, uint8_t access,
                               uint16_t* handle) {
  const int slot = free_handle();
  if (slot < 0) return DOS_ERR_TOO_MANY_OPEN;
  const Drive* d = drive(path.drive);
  const std::shared_ptr<Medium>& medium = d->media[d->current];
  std::unique_ptr<MediumFile> file;
  if (uint16_t error = medium->open(path.parts, path.name, mode, &file)) return error;
  Handle& h = handles_[slot];
  h = Handle{};
  h.kind = Handle::Kind::file;
  h.file = std::move(file);
  h.medium = medium;
  h.parts = path.parts;
  h.name = path.name;
  h.access = access;
  h.drive = path.drive;
  *handle = static_cast<uint16_t>(slot);
  return 0;
}

uint16_t DosFiles::create(const char* name, uint16_t attributes, uint16_t* handle) {
  machine_.observers.file_activity();
  if (uint16_t fault = machine_.faults.take(Service::create)) return fault;
  if (free_handle() < 0) return DOS_ERR_TOO_MANY_OPEN;
  ResolvedPath path;
  if (uint16_t error = resolve(name, PathUse::file, Lookup::whole, &path)) return error;
  if (path.name.empty()) return DOS_ERR_PATH_NOT_FOUND;
  if ((attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) != 0) return DOS_ERR_ACCESS_DENIED;
  if (path.escapes || path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (write_protected(path.drive)) return DOS_ERR_WRITE_PROTECT;
  if (path.exists && (path.entry.attributes & DOS_ATTR_READ_ONLY) != 0) {
    return DOS_ERR_ACCESS_DENIED;
  }
  if (uint16_t error = open_handle(path, OpenMode::create, DOS_ACCESS_READ_WRITE, handle)) {
    return error;
  }
  machine_.faults.release_space(path.drive, path.exists ? path.entry.size : 0);
  // DOS marks every new or rewritten file for the archive.
  mark(handles_[*handle], static_cast<uint8_t>((attributes & kept_attributes) | DOS_ATTR_ARCHIVE));
  return 0;
}

uint16_t DosFiles::open(const char* name, uint8_t access, uint16_t* handle) {
  // What the last close left with its medium serves this open or goes.
  struct Released {
    DosFiles& files;
    ~Released() { files.release_kept(); }
  } released{*this};
  machine_.observers.file_activity();
  if (uint16_t fault = machine_.faults.take(Service::open)) return fault;
  access &= 0x07;  // the bits above choose sharing and inheritance
  if (access > DOS_ACCESS_READ_WRITE) return DOS_ERR_BAD_ACCESS;
  if (free_handle() < 0) return DOS_ERR_TOO_MANY_OPEN;
  // The entry's kind is enough to open it: the medium checks what it opens,
  // and the read-only bit is asked of the opened file, which the medium has
  // just looked at, rather than by name before.
  ResolvedPath path;
  if (uint16_t error = resolve_kept(name, PathUse::file, Lookup::kind, &path)) return error;
  if (path.is_directory) return DOS_ERR_ACCESS_DENIED;
  if (!path.exists) return DOS_ERR_FILE_NOT_FOUND;
  const OpenMode mode = access == DOS_ACCESS_READ    ? OpenMode::read
                        : access == DOS_ACCESS_WRITE ? OpenMode::write
                                                     : OpenMode::read_write;
  if (uint16_t error = open_handle(path, mode, access, handle)) return error;
  if (access == DOS_ACCESS_READ) return 0;
  const std::optional<uint8_t> attributes = attributes_of(handles_[*handle]);
  if (attributes && (*attributes & DOS_ATTR_READ_ONLY) == 0) return 0;
  handles_[*handle] = Handle{};  // read-only, or gone meanwhile
  return attributes ? DOS_ERR_ACCESS_DENIED : DOS_ERR_FILE_NOT_FOUND;
}

uint16_t DosFiles::close(uint16_t handle) {
  if (uint16_t fault = machine_.faults.take(Service::close)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  if (h->kind == Handle::Kind::file) {
    if (h->written) {
      const std::optional<uint8_t> kept = attributes_of(*h);
      if (kept && (*kept & DOS_ATTR_ARCHIVE) == 0) {
        mark(*h, static_cast<uint8_t>(*kept | DOS_ATTR_ARCHIVE));
      }
    }
    // Writes after 57h/01 do not change the date it set; with none since,
    // the file still has it.
    if (h->stamped && h->written_since_stamp) apply_stamp(*h);
  }
  std::shared_ptr<Medium> medium = std::move(h->medium);
  std::unique_ptr<MediumFile> file = std::move(h->file);
  *h = Handle{};
  if (file) {  // the medium keeps one at most
    medium->closed(std::move(file));
    if (std::find(keeping_.begin(), keeping_.end(), medium) == keeping_.end()) {
      keeping_.push_back(std::move(medium));
    }
  }
  return 0;
}

uint16_t DosFiles::read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                        uint16_t* moved) {
  if (uint16_t fault = machine_.faults.take(Service::read)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  *moved = 0;
  if (h->kind == Handle::Kind::device) return 0;  // no input waits on the devices
  if (h->access == DOS_ACCESS_WRITE) return DOS_ERR_ACCESS_DENIED;
  count = within_segment(offset, count);
  if (uint16_t bad = machine_.faults.read_error(h->file->where(), h->position, count)) {
    return bad;
  }
  uint8_t* target = machine_.memory.data() + far_linear(segment, offset);
  uint32_t done = 0;
  if (uint16_t error = h->file->read(h->position, target, count, &done)) return error;
  h->position += done;
  *moved = static_cast<uint16_t>(done);
  machine_.observers.file_read();
  return 0;
}

// The largest size the file may reach: what its medium has room for, and
// what the fault plan leaves of the drive; nullopt when neither limits it.
// The size costs the host a call: it is asked only when something limits it.
std::optional<uint64_t> DosFiles::size_allowed(const Handle& file) const {
  const auto planned = machine_.faults.free_space(file.drive);
  if (!planned && !file.medium->free_bytes()) return std::nullopt;  // the host's disk decides
  const uint64_t size = file.file->size();
  std::optional<uint64_t> allowed = file.medium->room_for(size);
  if (planned) allowed = std::min(allowed.value_or(UINT64_MAX), size + *planned);
  return allowed;
}

// How many of count bytes at the file position fit in the drive's free
// space: the one place where a disk is full.
uint32_t DosFiles::allowed_growth(const Handle& file, uint32_t count) const {
  count = std::min<uint32_t>(count, 0xFFFFFFFFU - file.position);  // DOS files end at 4 GB
  const std::optional<uint64_t> end_allowed = size_allowed(file);
  if (!end_allowed) return count;
  if (*end_allowed <= file.position) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(count, *end_allowed - file.position));
}

uint16_t DosFiles::write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count,
                         uint16_t* moved) {
  if (uint16_t fault = machine_.faults.take(Service::write)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  *moved = 0;
  count = within_segment(offset, count);
  const uint8_t* source = machine_.memory.data() + far_linear(segment, offset);
  if (h->kind == Handle::Kind::device) return write_device(handle, source, count, moved);
  if (h->access == DOS_ACCESS_READ) return DOS_ERR_ACCESS_DENIED;
  if (h->medium->write_protected()) return DOS_ERR_WRITE_PROTECT;
  // The size costs the host a call: asked only for a cut, or where the
  // fault plan counts the drive's free space.
  const bool counted = machine_.faults.free_space(h->drive).has_value();
  const uint64_t size_before = (count == 0 || counted) ? h->file->size() : 0;
  if (count == 0) {  // DOS cuts or extends the file to the file pointer
    const std::optional<uint64_t> room = h->medium->room_for(size_before);
    if (h->position > size_before && room && h->position > *room) {
      return DOS_ERR_ACCESS_DENIED;  // the medium has no room for it
    }
    if (uint16_t error = h->file->resize(h->position)) return error;
    if (h->position < size_before) {
      machine_.faults.release_space(h->drive, size_before - h->position);
    } else {
      machine_.faults.use_space(h->drive, h->position - size_before);
    }
    note_written(*h);
    return 0;
  }
  const uint32_t allowed = allowed_growth(*h, count);
  uint32_t done = 0;
  if (allowed > 0) {
    if (uint16_t error = h->file->write(h->position, source, allowed, &done)) return error;
  }
  const uint64_t end = static_cast<uint64_t>(h->position) + done;
  if (counted && end > size_before) machine_.faults.use_space(h->drive, end - size_before);
  h->position += done;
  if (done > 0) note_written(*h);
  *moved = static_cast<uint16_t>(done);
  return 0;
}

uint16_t DosFiles::write_device(uint16_t handle, const uint8_t* bytes, uint16_t count,
                                uint16_t* moved) {
  if (handle == 1 || handle == 2) {
    machine_.program.print(std::string_view(reinterpret_cast<const char*>(bytes), count));
  }
  *moved = count;
  return 0;
}

uint16_t DosFiles::seek(uint16_t handle, uint8_t origin, uint32_t distance, uint32_t* position) {
  if (uint16_t fault = machine_.faults.take(Service::seek)) return fault;
  Handle* h = file_handle(handle);
  if (h == nullptr) return DOS_ERR_BAD_HANDLE;
  if (origin > DOS_SEEK_END) return DOS_ERR_FUNCTION;
  if (h->kind == Handle::Kind::device) {
    *position = 0;
    return 0;
  }
  uint32_t base = 0;
  if (origin == DOS_SEEK_CURRENT) base = h->position;
  if (origin == DOS_SEEK_END) base = static_cast<uint32_t>(h->file->size());
  // The distance is a signed 32-bit number; DOS lets the sum wrap.
  h->position = base + distance;
  *position = h->position;
  return 0;
}

}  // namespace emu
