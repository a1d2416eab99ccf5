// The fast insert gives every pair the slot lzw_insert gives it and leaves
// the very same table, up to a full one, also when plain inserts come
// between.
#include "fast_codec/slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/lzw.h"

namespace {

struct Pair {
  uint16_t prefix;
  uint8_t suffix;
};

// A table's worth of new pairs: prefixes among the codes held so far, as a
// stream makes them, drawn from few codes when skewed (long merged chains).
std::vector<Pair> new_pairs(uint32_t seed, bool skewed) {
  lzw_table_init();
  std::mt19937 random(seed);
  std::vector<uint16_t> held;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    if (lzw_table[slot].used != 0) held.push_back(slot);
  }
  std::vector<Pair> pairs;
  while (pairs.size() < LZW_FREE_SLOTS) {
    const size_t span = skewed ? std::min<size_t>(held.size(), 40) : held.size();
    const Pair pair{held[held.size() - 1 - random() % span], static_cast<uint8_t>(random())};
    if (lzw_lookup(pair.prefix, pair.suffix) >= 0) continue;
    held.push_back(lzw_insert(pair.prefix, pair.suffix));
    pairs.push_back(pair);
  }
  return pairs;
}

struct Table {
  std::vector<uint16_t> slots;
  std::vector<LzwEntry> entries;
};

// Inserts the pairs into a table just started; every plain_every-th by
// lzw_insert, the rest by the fast insert (0: all of them).
Table insert_all(const std::vector<Pair>& pairs, bool fast, size_t plain_every) {
  lzw_table_init();
  if (fast) fastcodec::slots_start();
  Table table;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const bool plain = !fast || (plain_every != 0 && i % plain_every == 0);
    table.slots.push_back(plain ? lzw_insert(pairs[i].prefix, pairs[i].suffix)
                                : fastcodec::slots_insert(pairs[i].prefix, pairs[i].suffix));
  }
  table.entries.assign(lzw_table, lzw_table + LZW_TABLE_SIZE);
  return table;
}

bool same_entries(const std::vector<LzwEntry>& a, const std::vector<LzwEntry>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].used != b[i].used || a[i].link != b[i].link || a[i].prefix != b[i].prefix ||
        a[i].suffix != b[i].suffix)
      return false;
  }
  return true;
}

}  // namespace

TEST(TableSlots, GiveLzwInsertsSlotsAndTable) {
  struct Case {
    uint32_t seed;
    bool skewed;
    size_t plain_every;
  };
  const Case cases[] = {{1, false, 0}, {2, true, 0}, {3, false, 7}, {4, true, 3}, {5, true, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", skewed " << c.skewed
                                    << ", plain every " << c.plain_every);
    const std::vector<Pair> pairs = new_pairs(c.seed, c.skewed);
    const Table plain = insert_all(pairs, false, 0);
    const Table fast = insert_all(pairs, true, c.plain_every);
    EXPECT_EQ(fast.slots, plain.slots);
    EXPECT_TRUE(same_entries(fast.entries, plain.entries));
  }
}

TEST(TableSlots, ProbeWrapsFromTheTopToSlotZeroOn) {
  // Every slot from 60 up taken: a probe steps on past 4095 and finds the
  // first free slot from 0, as lzw_insert finds it.
  lzw_table_init();
  for (uint16_t slot = 60; slot < LZW_TABLE_SIZE; ++slot) lzw_table[slot].used = 0xFF;
  const std::vector<LzwEntry> start(lzw_table, lzw_table + LZW_TABLE_SIZE);
  const uint16_t plain = lzw_insert(0x10, 'q');
  const std::vector<LzwEntry> after_plain(lzw_table, lzw_table + LZW_TABLE_SIZE);
  ASSERT_LT(plain, 60);
  std::memcpy(lzw_table, start.data(), sizeof lzw_table);
  fastcodec::slots_start();
  EXPECT_EQ(fastcodec::slots_insert(0x10, 'q'), plain);
  EXPECT_TRUE(
      same_entries(std::vector<LzwEntry>(lzw_table, lzw_table + LZW_TABLE_SIZE), after_plain));
}
