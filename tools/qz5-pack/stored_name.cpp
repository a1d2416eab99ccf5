/*
 * Checks, builds and reads back the name field of a packed file's header, and words the problems
 * found for messages. name_refusal fills a trial header through make_header, so the name is judged
 * in the form it would be stored in.
 */
#include "stored_name.h"

#include <cstring>

#include "dos/dos_names.h"

namespace qz5pack {

std::string name_refusal(const std::string& name) {
  if (name.empty()) return "the name is empty";
  // 8 + 1 + 3 characters at most. Tested before make_header, which cuts a name too long for its
  // field without a word.
  if (name.size() > 12) return "the name has more than 12 characters";
  if (name.find_first_of(":\\/") != std::string::npos) {
    return "the name holds a drive or directory part (':', '\\' or '/')";
  }
  PackedHeader header = make_header(name, FileStamp{});
  if (!packed_name_valid(&header)) return "the installer refuses the name";
  if (!emu::dosname::is_valid(name)) return "the name is not a DOS 8.3 name";
  if (emu::dosname::is_device(name)) return "the name is a DOS device";
  return "";
}

std::string default_stored_name(const std::string& host_name) {
  return emu::dosname::upper(host_name);
}

PackedHeader make_header(const std::string& name, const FileStamp& stamp) {
  PackedHeader header{};
  header.magic[0] = PACKED_MAGIC & 0xFF;
  header.magic[1] = PACKED_MAGIC >> 8;
  // The copy stops one byte short of the field, so the zeroed header always leaves a terminating
  // zero.
  std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name - 1));
  header.stamp = stamp;
  return header;
}

std::string header_name(const PackedHeader& header) {
  // A damaged header may lack that zero; strnlen then stops at the field's end.
  return std::string(header.name, strnlen(header.name, sizeof header.name));
}

std::string printable(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    // A plain char may be negative, which would spoil the comparison and the index: E9h must give
    // 14 and 9, shown as \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
    }
  }
  return shown;
}

std::string header_cut_short(uint64_t file_size) {
  if (file_size >= PACKED_HEADER_SIZE) return "";
  return std::to_string(file_size) + (file_size == 1 ? " byte" : " bytes") + ", less than the " +
         std::to_string(PACKED_HEADER_SIZE) + "-byte header of a packed file";
}

}  // namespace qz5pack
