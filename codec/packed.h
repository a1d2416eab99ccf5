// The packed file: a 25-byte header, then a 12-bit LZW code stream.
#pragma once

#include <cstdint>

#include "dosfile/dirscan.h"

constexpr uint16_t PACKED_MAGIC = 0x1234;
constexpr uint16_t PACKED_HEADER_SIZE = 25;
constexpr uint16_t PACKED_NAME_SIZE = 17;

struct PackedHeader {
  uint8_t magic[2];  // 0x34, 0x12
  char name[PACKED_NAME_SIZE];
  FileStamp stamp;
};
static_assert(sizeof(PackedHeader) == PACKED_HEADER_SIZE);

// True when the header's first word is the magic.
bool packed_is_packed(const PackedHeader* header);
// True when the name field holds a zero within its 17 bytes and 1 to 12
// characters before it, none of them ':', '\' or '/'.
bool packed_name_valid(const PackedHeader* header);

// The codec's report of an internal error: severity 1, a message with at most
// one %d, and a value. It records the report and stops the running expansion.
void packed_internal_error(uint16_t severity, const char* message, int16_t value);

struct PackedError {
  bool raised;  // a report since the last codec entry point started
  uint16_t severity;
  const char* message;
  int16_t value;
};
extern PackedError packed_last_error;
