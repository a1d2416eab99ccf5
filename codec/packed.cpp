// The packed file's header, and the codec's report of an internal error.
#include "codec/packed.h"

// Moves the header between a channel and a PackedHeader as raw bytes, and checks one already in
// memory. The error record is shared state: once raised it stays so until packed_clear_error, and
// the expansion loops poll it to stop.
PackedError packed_last_error;

bool packed_is_packed(const PackedHeader* header) {
  return header->magic[0] == (PACKED_MAGIC & 0xFF) && header->magic[1] == (PACKED_MAGIC >> 8);
}

bool packed_name_valid(const PackedHeader* header) {
  uint16_t length = 0;
  while (length < PACKED_NAME_SIZE && header->name[length] != 0) {
    char c = header->name[length];
    if (c == ':' || c == '\\' || c == '/') return false;
    ++length;
  }
  // A field with no zero leaves length at 17 and fails, as does an empty name, at 0.
  return length < PACKED_NAME_SIZE && length >= 1 && length <= 12;
}

void packed_read_header(FileChannel* input, PackedHeader* header) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(header);
  // An input that is already empty fills the magic with 0xFF, so packed_is_packed refuses it.
  for (uint16_t i = 0; i < PACKED_HEADER_SIZE; ++i) {
    bytes[i] = static_cast<uint8_t>(channel_get(input));  // -1 keeps its low byte, 0xFF
  }
}

void packed_write_header(FileChannel* output, const PackedHeader* header) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(header);
  for (uint16_t i = 0; i < PACKED_HEADER_SIZE; ++i) channel_put(output, bytes[i]);
}

void packed_internal_error(uint16_t severity, const char* message, int16_t value) {
  packed_last_error = PackedError{true, severity, message, value};
}

void packed_clear_error() {
  packed_last_error = PackedError{false, 0, nullptr, 0};
}
