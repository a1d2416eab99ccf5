// The 12-bit LZW codec: string table, code reader and writer, expansion and
// compression. All state is static; one codec operation runs at a time.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

constexpr uint16_t LZW_TABLE_SIZE = 4096;
constexpr uint16_t LZW_FREE_SLOTS = 3840;
constexpr uint16_t LZW_NO_PREFIX = 0xFFFF;
constexpr uint16_t LZW_PROBE_STEP = 101;
constexpr uint16_t LZW_STACK_SIZE = 4096;
constexpr uint16_t LZW_NO_HALF_BYTE = 0xFFFF;  // no half-byte pending

struct LzwEntry {
  uint8_t used;     // 0 free, 0xFF holds a string
  uint16_t link;    // next slot of the collision chain; 0 ends it
  uint16_t prefix;  // code of the string less its last byte, or LZW_NO_PREFIX
  uint8_t suffix;   // the string's last byte
};
extern LzwEntry lzw_table[LZW_TABLE_SIZE];

// The half-bytes waiting between two codes, one for each direction.
extern uint16_t lzw_read_pending;
extern uint16_t lzw_write_pending;

struct LzwExpansion {
  uint16_t first_code;  // non-zero until the stream's first code is read
  uint16_t previous;    // the code read last
  uint8_t first_byte;   // first byte of the string decoded last
  uint16_t budget;      // strings the table may still receive
  uint16_t stack_count;
  uint8_t stack[LZW_STACK_SIZE];  // the string being output, last byte at the bottom
};
extern LzwExpansion lzw_expansion;

struct LzwCompression {
  uint16_t current;     // code of the string matched since the last code written
  uint16_t first_byte;  // non-zero until the first input byte is taken
  uint16_t budget;      // strings the table may still receive
};
extern LzwCompression lzw_compression;

// The string table.
void lzw_table_init();
int16_t lzw_lookup(uint16_t prefix, uint8_t suffix);
void lzw_insert(uint16_t prefix, uint8_t suffix);

// An index from (prefix, suffix) to code that a hosted caller may lend the
// compression: LZW_INDEX_WORDS words it owns, or null (the default), when
// every find walks the table's chain. The index only mirrors the table, so
// the codes are the same either way. Lending enters what the table holds;
// the caller keeps the words until it lends null or another index.
constexpr uint32_t LZW_INDEX_CELLS = 16384;                  // hashed pairs, a quarter full at most
constexpr uint32_t LZW_INDEX_WORDS = LZW_INDEX_CELLS + 256;  // and the single bytes' codes
void lzw_lend_index(uint32_t* words);
// A table of LZW_TABLE_SIZE string lengths a hosted caller may lend the
// expansion, or null (the default): with it, a string that fits the output
// buffer is written there straight from the table, not byte by byte through
// the stack. The bytes, the table and the stack's bound stay the same.
void lzw_lend_lengths(uint16_t* lengths);
// Rows of codes a hosted caller may lend the compression: LZW_ROW_WORDS
// words, or null (the default). Once the table is full, the rows are filled
// from it: each code that some string extends gets a row of 256 words, one
// for each byte, and every other code shares one row; a find is then two
// loads, and the codes are the table's own.
constexpr uint32_t LZW_ROW_WORDS = (uint32_t(LZW_FREE_SLOTS) + 1) * 256 + 3 * uint32_t(LZW_TABLE_SIZE);
void lzw_lend_rows(uint16_t* rows);
// A string cache a hosted caller may lend the expansion: size bytes (at most
// LZW_STRING_BYTES) and LZW_TABLE_SIZE spans it owns, or nulls (the
// default). A slot filled after the loan whose prefix is cached gets its
// whole string written out there while room lasts, so that a code is one
// copy into the output buffer; the bytes, the table and the stack's bound
// stay the same. The table's next start empties the cache.
constexpr uint32_t LZW_STRING_BYTES = 1u << 20;
void lzw_lend_strings(uint8_t* bytes, uint32_t size, uint32_t* spans);

// Expansion: a code stream from input, the bytes to output.
void lzw_expand(FileChannel* input, FileChannel* output);
void lzw_expand_start();  // the preparation of lzw_expand without the loop
int16_t lzw_decode_next(FileChannel* input);
int16_t lzw_read_code(FileChannel* input);
void lzw_push(uint8_t byte);

// Compression: bytes from input, a code stream to output.
void lzw_pack(FileChannel* input, FileChannel* output);
void lzw_pack_start();  // the preparation of lzw_pack without the loop
void lzw_encode_next(FileChannel* output, uint8_t byte);
void lzw_finish(FileChannel* output);
void lzw_write_code(FileChannel* output, uint16_t code);
void lzw_flush_codes(FileChannel* output);
