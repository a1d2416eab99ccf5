#include "slots.h"

#include <cstring>

namespace fastcodec {

namespace {

constexpr uint16_t NOT_A_HEAD = 0xFFFF;

// Each used slot's chain, named by its first slot, and each chain's last
// slot as far as known; a bit for each used slot.
uint16_t chain_of[LZW_TABLE_SIZE];
uint16_t last_of[LZW_TABLE_SIZE];
uint64_t taken[LZW_TABLE_SIZE / 64];

// The table and the state of a start. Every stream starts from the table
// lzw_table_init leaves, so a run of many streams copies the state (about
// 50 KB, 1 us) instead of finding it by three walks of the table (7 to
// 13 us). It is kept from the second start on: a process of one stream
// touches none of it.
struct KeptStart {
  uint32_t starts = 0;
  bool kept = false;
  LzwEntry table[LZW_TABLE_SIZE];
  uint16_t chain_of[LZW_TABLE_SIZE];
  uint16_t last_of[LZW_TABLE_SIZE];
  uint64_t taken[LZW_TABLE_SIZE / 64];
};
KeptStart last_start;

uint16_t home_slot(uint16_t prefix, uint8_t suffix) {
  const uint16_t value = static_cast<uint16_t>(prefix + suffix) | 0x800u;
  const auto square = static_cast<uint16_t>(uint32_t(value) * value);
  return (square >> 6) & 0xFFF;
}

void mark_taken(uint16_t slot) {
  taken[slot / 64] |= uint64_t(1) << (slot % 64);
}

// The last slot of the chain through slot. A chain only grows at its end,
// and its known last slot is on it: the table's links from there reach the
// end, also past slots lzw_insert added since the start.
uint16_t chain_end(uint16_t slot) {
  const uint16_t chain = chain_of[slot];
  uint16_t last = last_of[chain];
  while (lzw_table[last].link != 0) last = lzw_table[last].link;
  last_of[chain] = last;
  return last;
}

// The first free slot from slot on, wrapping from 4095 to 0, by the bits of
// the used slots; a slot lzw_insert filled since the start is stepped over.
// The table always has a free slot while an insert is due.
uint16_t first_free(uint16_t slot) {
  for (;;) {
    uint32_t word = slot / 64;
    uint64_t free = ~taken[word] & (~uint64_t(0) << (slot % 64));
    while (free == 0) {
      word = (word + 1) % (LZW_TABLE_SIZE / 64);
      free = ~taken[word];
    }
    slot = static_cast<uint16_t>(word * 64 + __builtin_ctzll(free));
    if (lzw_table[slot].used == 0) return slot;
    mark_taken(slot);
  }
}

// The state found from the table, by its walks.
void find_start() {
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) chain_of[slot] = slot;
  for (uint64_t& word : taken) word = 0;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    if (lzw_table[slot].used != 0) mark_taken(slot);
    if (lzw_table[slot].link != 0) chain_of[lzw_table[slot].link] = NOT_A_HEAD;
  }
  // Each chain from its first slot, the one no link leads to.
  for (uint16_t head = 0; head < LZW_TABLE_SIZE; ++head) {
    if (chain_of[head] != head) continue;
    uint16_t slot = head;
    while (lzw_table[slot].link != 0) {
      slot = lzw_table[slot].link;
      chain_of[slot] = head;
    }
    last_of[head] = slot;
  }
}

}  // namespace

void slots_start() {
  KeptStart& k = last_start;
  if (k.kept && std::memcmp(k.table, lzw_table, sizeof lzw_table) == 0) {
    std::memcpy(chain_of, k.chain_of, sizeof chain_of);
    std::memcpy(last_of, k.last_of, sizeof last_of);
    std::memcpy(taken, k.taken, sizeof taken);
    return;
  }
  find_start();
  if (++k.starts < 2) return;
  std::memcpy(k.table, lzw_table, sizeof lzw_table);
  std::memcpy(k.chain_of, chain_of, sizeof chain_of);
  std::memcpy(k.last_of, last_of, sizeof last_of);
  std::memcpy(k.taken, taken, sizeof taken);
  k.kept = true;
}

uint16_t slots_insert(uint16_t prefix, uint8_t suffix) {
  const uint16_t home = home_slot(prefix, suffix);
  uint16_t slot = home;
  if (lzw_table[home].used != 0) {
    const uint16_t last = chain_end(home);
    slot = first_free(static_cast<uint16_t>((last + LZW_PROBE_STEP) % LZW_TABLE_SIZE));
    lzw_table[last].link = slot;
    chain_of[slot] = chain_of[home];
    last_of[chain_of[home]] = slot;
  } else {
    chain_of[slot] = slot;
    last_of[slot] = slot;
  }
  lzw_table[slot] = LzwEntry{0xFF, 0, prefix, suffix};
  mark_taken(slot);
  return slot;
}

}  // namespace fastcodec
