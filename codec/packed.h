// The packed file: a 25-byte header, then a 12-bit LZW code stream.
//
//   offset 0   2 bytes   magic 0x1234, little-endian: 34 12
//   offset 2  17 bytes   the expanded file's name, zero-terminated, 1 to 12
//                        characters, no drive or directory part
//   offset 19  6 bytes   its FileStamp: hour, minute, second, month, day, year
//   offset 25            the code stream (codec/lzw.h), to the end of the file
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

// Reads the 25 header bytes from a channel; bytes missing at the end of the
// file read as 0xFF.
void packed_read_header(FileChannel* input, PackedHeader* header);
// Writes the 25 header bytes to a channel; the code stream follows them.
void packed_write_header(FileChannel* output, const PackedHeader* header);

// The codec's report of an internal error: severity 1, a message with at most
// one %d, and a value. It records the report in packed_last_error, and the
// running codec operation stops: an expansion delivers no further byte, the
// run-length coder ends its input.
void packed_internal_error(uint16_t severity, const char* message, int16_t value);

struct PackedError {
  bool raised;  // a report since the last codec entry point started
  uint16_t severity;
  const char* message;
  int16_t value;
};
extern PackedError packed_last_error;

// Forgets an earlier report; every codec entry point starts with it.
void packed_clear_error();
