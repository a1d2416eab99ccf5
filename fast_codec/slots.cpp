#include "slots.h"

namespace fastcodec {

namespace {

uint16_t toward_end[LZW_TABLE_SIZE];   // along the chain; the last slot leads to itself
uint16_t toward_free[LZW_TABLE_SIZE];  // on to a later slot; a free slot leads to itself

uint16_t home_slot(uint16_t prefix, uint8_t suffix) {
  const uint16_t value = static_cast<uint16_t>(prefix + suffix) | 0x800u;
  const auto square = static_cast<uint16_t>(uint32_t(value) * value);
  return (square >> 6) & 0xFFF;
}

// Where a forest's pointers from slot end, each passed pointer halved.
uint16_t follow(uint16_t* next, uint16_t slot) {
  while (next[slot] != slot) {
    next[slot] = next[next[slot]];
    slot = next[slot];
  }
  return slot;
}

// The last slot of the chain through slot. A chain only grows at its end,
// so every pointer leads to a later slot of the same chain; a link made by
// lzw_insert after the start is followed by the table's own links.
uint16_t chain_end(uint16_t slot) {
  for (;;) {
    slot = follow(toward_end, slot);
    const uint16_t link = lzw_table[slot].link;
    if (link == 0) return slot;
    toward_end[slot] = link;
    slot = link;
  }
}

// The first free slot from slot on, wrapping from 4095 to 0. Every pointer
// leads past used slots only; a slot lzw_insert filled after the start is
// stepped over. The table always has a free slot while an insert is due.
uint16_t first_free(uint16_t slot) {
  for (;;) {
    slot = follow(toward_free, slot);
    if (lzw_table[slot].used == 0) return slot;
    slot = toward_free[slot] = static_cast<uint16_t>((slot + 1) % LZW_TABLE_SIZE);
  }
}

}  // namespace

void slots_start() {
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    const LzwEntry& entry = lzw_table[slot];
    toward_end[slot] = entry.link != 0 ? entry.link : slot;
    toward_free[slot] =
        entry.used != 0 ? static_cast<uint16_t>((slot + 1) % LZW_TABLE_SIZE) : slot;
  }
}

uint16_t slots_insert(uint16_t prefix, uint8_t suffix) {
  uint16_t slot = home_slot(prefix, suffix);
  if (lzw_table[slot].used != 0) {
    const uint16_t last = chain_end(slot);
    slot = first_free(static_cast<uint16_t>((last + LZW_PROBE_STEP) % LZW_TABLE_SIZE));
    lzw_table[last].link = slot;
    toward_end[last] = slot;
  }
  lzw_table[slot] = LzwEntry{0xFF, 0, prefix, suffix};
  toward_end[slot] = slot;
  toward_free[slot] = static_cast<uint16_t>((slot + 1) % LZW_TABLE_SIZE);
  return slot;
}

}  // namespace fastcodec
