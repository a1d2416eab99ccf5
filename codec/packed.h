// The packed file, the one description of its stream; the codec's constants
// point here.
//
// Header, 25 bytes, no padding:
//   offset 0   2 bytes   magic 0x1234, little-endian: 34 12
//   offset 2  17 bytes   the expanded file's name, zero-terminated, 1 to 12
//                        characters, no drive or directory part
//   offset 19  6 bytes   its FileStamp: hour, minute, second, month, day, year
//
// Code stream, from offset 25 to the end of the file, with no length and no
// end code: 12-bit codes, two in three bytes, most significant bits first
//   byte 1: bits 11-4 of code 1
//   byte 2: bits 3-0 of code 1, then bits 11-8 of code 2
//   byte 3: bits 7-0 of code 2
// An odd last code takes two bytes, 0 in the second's low half. A code
// missing bytes at the end is dropped.
//
// A code is a slot of the string table, 4096 slots, each a string as a pair:
// the code of the string one byte shorter (its prefix, 0xFFFF for a single
// byte) and its last byte. A pair's home slot is ((p + s) | 0x800) squared,
// low 16 bits, shifted right by 6, low 12 bits (p prefix, s suffix, 16-bit
// sums). A taken home sends the pair to the end of its chain of links, then
// 101 slots on, then one slot at a time (wrapping at 4096) to a free slot.
// The table starts with the 256 single bytes entered in order (byte 0x61,
// a, has code 0x090). Each miss of the packer adds (current code, byte)
// until 3840 strings have been added; from then on the table stays fixed.
// The expander adds the same pair one code behind. The first code is a
// single byte's.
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
