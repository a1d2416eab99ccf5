// Inside the codec: the helpers beside the string table that a hosted caller
// may lend (codec/lzw.h). The index mirrors every insertion, so a find
// through it gives the very code the chain walk gives; it only skips the
// walk. The length table lets the expansion write a string straight into the
// output buffer.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

// The lent index, or null: then a find is the chain walk. Its cells hold
// (prefix * 256 + suffix) << 12 | code, found by hashing the pair and
// stepping on to the next cell; LZW_INDEX_EMPTY marks a free cell. The
// words behind the cells hold the codes of the single bytes.
extern uint32_t* lzw_index;
// Zero while the index holds every pair of the table; else finds walk.
extern uint16_t lzw_index_incomplete;
constexpr uint32_t LZW_INDEX_EMPTY = 0xFFFFFFFF;

// The lent length table, or null: the length of each slot's string as it was
// when the slot was filled, 0 for a free slot or one filled before the loan.
// A damaged stream can fill a slot on the way of an older string and so make
// its length stale: whoever relies on a length checks it on the walk.
extern uint16_t* lzw_lengths;

// The lent rows, or null, and whether they hold the full table. The rows
// start at word 0, row 0 the one of the codes no string extends. A row's
// word for a byte is the code of the string that the row's code and the byte
// make, or, when the table holds no such string, LZW_ROW_ENDS plus the code
// of the byte alone: the byte ends the string and starts the next one. The
// rows end before LZW_ROW_OF, where each code's row number is kept twice:
// for the code, and for the code plus LZW_ROW_ENDS, as a lane's string may
// carry that mark. Behind them each code's string length, at LZW_ROW_LENGTHS.
extern uint16_t* lzw_rows;
extern uint16_t lzw_rows_ready;
constexpr uint16_t LZW_ROW_ENDS = 0x1000;
// Only a code that some slot names as its prefix gets a row, so the rows are
// row 0 and at most LZW_FREE_SLOTS more.
constexpr uint32_t LZW_ROW_OF = (uint32_t(LZW_FREE_SLOTS) + 1) * 256;
constexpr uint32_t LZW_ROW_LENGTHS = LZW_ROW_OF + 2 * uint32_t(LZW_TABLE_SIZE);
static_assert(LZW_ROW_LENGTHS + LZW_TABLE_SIZE == LZW_ROW_WORDS, "the rows' words are laid out");

// The word of code's row for byte, code perhaps marked with LZW_ROW_ENDS:
// two dependent loads.
inline uint16_t lzw_row_find(const uint16_t* rows, uint32_t code, uint32_t byte) {
  return rows[uint32_t(rows[LZW_ROW_OF + code]) << 8 | byte];
}

// The lent string cache, or nulls. A slot's span is (offset << 12) | length
// of its string in the bytes, or 0 when it is not cached: a free slot, or one
// filled before the loan, when the cache was full, or with a prefix that was
// not cached then. A cached prefix never changes, as a filled slot never
// does, so a cached string stays right whatever the stream holds.
extern uint8_t* lzw_string_bytes;
extern uint32_t* lzw_string_spans;
extern uint32_t lzw_string_end;  // bytes of the cache in use
constexpr uint32_t LZW_SPAN_LENGTH = 0xFFF;
// Bytes behind the last cached string that stay unused, so that every
// string can be read as that many bytes.
constexpr uint32_t LZW_STRING_SLACK = 16;
extern uint32_t lzw_string_room;  // bytes the strings may take

// The table's own hash scatters the codes, so only the suffix is mixed: that
// is done before the prefix is known, and the find's chain of dependent
// steps stays short.
inline uint32_t lzw_index_home(uint16_t prefix, uint8_t suffix) {
  return (prefix ^ ((suffix * 0x9E3779B1u) >> 18)) % LZW_INDEX_CELLS;
}

// The code of (prefix, suffix) by the index, prefix a code, or -1.
inline int16_t lzw_index_find(const uint32_t* cells, uint16_t prefix, uint8_t suffix) {
  const uint32_t key = prefix * 256u + suffix;
  for (uint32_t cell = lzw_index_home(prefix, suffix);; cell = (cell + 1) % LZW_INDEX_CELLS) {
    const uint32_t entry = cells[cell];
    if (entry == LZW_INDEX_EMPTY) return -1;
    if (entry >> 12 == key) return static_cast<int16_t>(entry & 0xFFF);
  }
}

// The code of a pair, or -1: the same result as lzw_lookup.
inline int16_t lzw_find(uint16_t prefix, uint8_t suffix) {
  if (lzw_index == nullptr || lzw_index_incomplete != 0) return lzw_lookup(prefix, suffix);
  if (prefix == LZW_NO_PREFIX) return static_cast<int16_t>(lzw_index[LZW_INDEX_CELLS + suffix]);
  if (prefix >= LZW_TABLE_SIZE) return lzw_lookup(prefix, suffix);
  return lzw_index_find(lzw_index, prefix, suffix);
}
