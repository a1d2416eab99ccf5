// The LZW string table: 4096 slots, each a (prefix, suffix) pair, found by
// hashing the pair to a home slot and following the collision chain.
#include "codec/lzw_index.h"

LzwEntry lzw_table[LZW_TABLE_SIZE];
uint32_t* lzw_index;
uint16_t lzw_index_incomplete;
uint16_t* lzw_lengths;
uint16_t* lzw_rows;
uint16_t lzw_rows_ready;
uint8_t* lzw_string_bytes;
uint32_t* lzw_string_spans;
uint32_t lzw_string_end;
uint32_t lzw_string_room;

namespace {

// The home slot of a pair: the middle bits of the low half of a square.
inline uint16_t home_slot(uint16_t prefix, uint8_t suffix) {
  uint32_t value = static_cast<uint16_t>(prefix + suffix) | 0x800u;
  uint16_t square = static_cast<uint16_t>(value * value);
  return (square >> 6) & 0xFFF;
}

// Enters a pair the table has just taken. The first of two equal pairs is
// the one a chain walk meets first, so a second is left out.
inline void index_note(uint16_t prefix, uint8_t suffix, uint16_t code) {
  if (lzw_index == nullptr) return;
  if (prefix == LZW_NO_PREFIX) {
    if (lzw_index[LZW_INDEX_CELLS + suffix] == LZW_INDEX_EMPTY)
      lzw_index[LZW_INDEX_CELLS + suffix] = code;
    return;
  }
  const uint32_t key = prefix * 256u + suffix;
  const uint32_t entry = key << 12 | code;
  // A prefix that is no code, or the one pair that would read as a free
  // cell, can only come from a damaged stream: the finds then walk.
  if (prefix >= LZW_TABLE_SIZE || entry == LZW_INDEX_EMPTY) {
    lzw_index_incomplete = 1;
    return;
  }
  if (lzw_index_find(lzw_index, prefix, suffix) >= 0) return;
  uint32_t cell = lzw_index_home(prefix, suffix);
  while (lzw_index[cell] != LZW_INDEX_EMPTY) cell = (cell + 1) % LZW_INDEX_CELLS;
  lzw_index[cell] = entry;
}

// The span of a slot just filled with (prefix, suffix): the prefix's string
// grows in place when it ends the cache, else it is copied to the end.
inline uint32_t string_note(uint16_t prefix, uint8_t suffix) {
  uint8_t* const bytes = lzw_string_bytes;
  uint32_t end = lzw_string_end;
  if (prefix == LZW_NO_PREFIX) {
    if (end >= lzw_string_room) return 0;
    bytes[end] = suffix;
    lzw_string_end = end + 1;
    return end << 12 | 1;
  }
  if (prefix >= LZW_TABLE_SIZE) return 0;
  const uint32_t span = lzw_string_spans[prefix];
  const uint32_t length = span & LZW_SPAN_LENGTH;
  uint32_t at = span >> 12;
  // A string and one byte more stay below the stack's bound.
  if (length == 0 || length + 2 >= LZW_STACK_SIZE) return 0;
  if (at + length != end) {
    if (lzw_string_room - end <= length) return 0;
    for (uint32_t i = 0; i < length; ++i) bytes[end + i] = bytes[at + i];
    at = end;
    end += length;
  } else if (end >= lzw_string_room) {
    return 0;
  }
  bytes[end] = suffix;
  lzw_string_end = end + 1;
  return at << 12 | (length + 1);
}

inline void strings_clear() {
  if (lzw_string_spans == nullptr) return;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) lzw_string_spans[slot] = 0;
  lzw_string_end = 0;
}

inline void index_clear() {
  if (lzw_index == nullptr) return;
  for (uint32_t word = 0; word < LZW_INDEX_WORDS; ++word) lzw_index[word] = LZW_INDEX_EMPTY;
  lzw_index_incomplete = 0;
}

void insert_pair(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  if (lzw_table[slot].used) {
    while (lzw_table[slot].link != 0) slot = lzw_table[slot].link;
    uint16_t last = slot;
    slot = (last + LZW_PROBE_STEP) % LZW_TABLE_SIZE;
    while (lzw_table[slot].used) slot = (slot + 1) % LZW_TABLE_SIZE;
    lzw_table[last].link = slot;
  }
  lzw_table[slot] = LzwEntry{0xFF, 0, prefix, suffix};
  if (lzw_lengths != nullptr) {
    lzw_lengths[slot] =
        prefix < LZW_TABLE_SIZE ? static_cast<uint16_t>(lzw_lengths[prefix] + 1) : 1;
  }
  if (lzw_string_spans != nullptr) lzw_string_spans[slot] = string_note(prefix, suffix);
  index_note(prefix, suffix, slot);
}

void clear_lengths() {
  if (lzw_lengths == nullptr) return;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) lzw_lengths[slot] = 0;
}

}  // namespace

void lzw_table_init() {
  index_clear();
  for (LzwEntry& entry : lzw_table) entry = LzwEntry{};
  clear_lengths();
  strings_clear();
  lzw_rows_ready = 0;
  for (uint16_t c = 0; c < 256; ++c) insert_pair(LZW_NO_PREFIX, static_cast<uint8_t>(c));
  lzw_read_pending = LZW_NO_HALF_BYTE;
  lzw_write_pending = LZW_NO_HALF_BYTE;
}

int16_t lzw_lookup(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  for (;;) {
    const LzwEntry& entry = lzw_table[slot];
    if (entry.prefix == prefix && entry.suffix == suffix) return static_cast<int16_t>(slot);
    if (entry.link == 0) return -1;
    slot = entry.link;
  }
}

void lzw_insert(uint16_t prefix, uint8_t suffix) {
  insert_pair(prefix, suffix);
}

void lzw_lend_index(uint32_t* words) {
  lzw_index = words;
  index_clear();
  // What the table holds now, in slot order; a pair held twice is found by
  // its chain walk.
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    const LzwEntry& entry = lzw_table[slot];
    if (!entry.used) continue;
    index_note(entry.prefix, entry.suffix,
               static_cast<uint16_t>(lzw_lookup(entry.prefix, entry.suffix)));
  }
}

void lzw_lend_lengths(uint16_t* lengths) {
  lzw_lengths = lengths;
  clear_lengths();  // no length known until the table's next start
}

void lzw_lend_strings(uint8_t* bytes, uint32_t size, uint32_t* spans) {
  if (size > LZW_STRING_BYTES) size = LZW_STRING_BYTES;
  lzw_string_bytes = bytes;
  lzw_string_spans = spans;
  lzw_string_room = size > LZW_STRING_SLACK ? size - LZW_STRING_SLACK : 0;
  strings_clear();  // nothing cached until the table's next start
}

void lzw_lend_rows(uint16_t* rows) {
  lzw_rows = rows;
  lzw_rows_ready = 0;
}
