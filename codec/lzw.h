// The 12-bit LZW codec: string table, code reader and writer, expansion and
// compression, over the stream that codec/packed.h describes. All state is
// static; one codec operation runs at a time.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

// The string table (codec/packed.h): its slots are the codes.
constexpr uint16_t LZW_TABLE_SIZE = 4096;
constexpr uint16_t LZW_FREE_SLOTS = 3840;   // strings added after the single bytes
constexpr uint16_t LZW_NO_PREFIX = 0xFFFF;  // the prefix of a single byte
constexpr uint16_t LZW_PROBE_STEP = 101;    // from a chain's end to the first slot tried
constexpr uint16_t LZW_STACK_SIZE = 4096;   // bytes of the expansion's stack
constexpr uint16_t LZW_NO_HALF_BYTE = 0xFFFF;

struct LzwEntry {
  uint8_t used;     // 0 free, 0xFF holds a string
  uint16_t link;    // next slot of the collision chain; 0 ends it
  uint16_t prefix;  // code of the string less its last byte, or LZW_NO_PREFIX
  uint8_t suffix;   // the string's last byte
};
extern LzwEntry lzw_table[LZW_TABLE_SIZE];

void lzw_table_init();
// The pair's code, or -1 when the table does not hold it.
int16_t lzw_lookup(uint16_t prefix, uint8_t suffix);
// Stores a pair the table does not hold; gives the slot it took.
uint16_t lzw_insert(uint16_t prefix, uint8_t suffix);

// The code reader and writer, and the half-bytes waiting between two codes,
// one for each direction (LZW_NO_HALF_BYTE when none).
extern uint16_t lzw_read_pending;
extern uint16_t lzw_write_pending;
// The next code of the stream, or -1 at its end.
int16_t lzw_read_code(FileChannel* input);
void lzw_write_code(FileChannel* output, uint16_t code);
// Writes a pending half-byte as the stream's last byte.
void lzw_flush_codes(FileChannel* output);

struct LzwExpansion {
  uint16_t first_code;  // non-zero until the stream's first code is read
  uint16_t previous;    // the code read last
  uint8_t first_byte;   // first byte of the string decoded last
  uint16_t budget;      // strings the table may still receive
  uint16_t stack_count;
  uint8_t stack[LZW_STACK_SIZE];  // the string being output, last byte at the bottom
};
extern LzwExpansion lzw_expansion;

// Expansion: a code stream from input, the bytes to output. It ends at the
// stream's end, at a stack overflow, or at the output's first failed write.
void lzw_expand(FileChannel* input, FileChannel* output);
void lzw_expand_start();  // what every expansion does before its first code
// The next expanded byte, or -1 at the end of the stream.
int16_t lzw_decode_next(FileChannel* input);
// Pushes the string of a code (not the stream's first), last byte first, by
// its prefixes, and keeps its first byte; false after a stack overflow.
bool lzw_stack_string(uint16_t code);
void lzw_push(uint8_t byte);

struct LzwCompression {
  uint16_t current;      // code of the string matched since the last code written
  uint16_t first_input;  // non-zero until the first input byte is taken
  uint16_t budget;       // strings the table may still receive
};
extern LzwCompression lzw_compression;

// Compression: bytes from input, a code stream to output.
void lzw_pack(FileChannel* input, FileChannel* output);
void lzw_pack_start();  // what every compression does before its first byte
void lzw_encode_next(FileChannel* output, uint8_t byte);
void lzw_finish(FileChannel* output);

// Loops a hosted program may put in place of the two entry points' own, for
// speed: each takes over after the entry point's start, keeps to the same
// table, state and results, and gives the very bytes of the plain loop. The
// DOS build leaves both null.
struct LzwStreamLoops {
  void (*expand)(FileChannel* input, FileChannel* output);
  void (*pack)(FileChannel* input, FileChannel* output);  // lzw_finish included
};
extern LzwStreamLoops lzw_stream_loops;
