// The string table: the single bytes' codes, chains and probing.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "codec/lzw.h"
#include "codec_fixture.h"

namespace {

// The home slot, computed the long way for the probing cases.
uint16_t home_of(uint16_t prefix, uint8_t suffix) {
  uint32_t value = (static_cast<uint32_t>(prefix + suffix) & 0xFFFF) | 0x800;
  return static_cast<uint16_t>(((value * value) & 0xFFFF) >> 6) & 0xFFF;
}

void clear_table() {
  for (LzwEntry& entry : lzw_table) entry = LzwEntry{};
}

}  // namespace

TEST(LzwTable, SingleBytesGetTheirKnownCodes) {
  lzw_table_init();
  const std::pair<uint8_t, int16_t> known[] = {{0x00, 0},    {0x01, 101},  {0x02, 64},  {0x03, 128},
                                               {'a', 0x090}, {'b', 0x138}, {'c', 0x116}};
  for (auto [byte, code] : known) EXPECT_EQ(lzw_lookup(LZW_NO_PREFIX, byte), code) << int(byte);
}

TEST(LzwTable, InitialisationHoldsEachByteOnceUpToSlot1123) {
  lzw_table_init();
  std::set<int16_t> codes;
  for (int c = 0; c < 256; ++c) {
    int16_t code = lzw_lookup(LZW_NO_PREFIX, static_cast<uint8_t>(c));
    ASSERT_GE(code, 0);
    EXPECT_EQ(lzw_table[code].suffix, c);
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 256u);
  EXPECT_EQ(*codes.rbegin(), 1123);
  int used = 0;
  for (const LzwEntry& entry : lzw_table) used += entry.used == 0xFF;
  EXPECT_EQ(used, 256);
  EXPECT_EQ(lzw_table[0].prefix, LZW_NO_PREFIX);
  EXPECT_EQ(lzw_table[0].suffix, 0);
  EXPECT_EQ(lzw_read_pending, LZW_NO_HALF_BYTE);
  EXPECT_EQ(lzw_write_pending, LZW_NO_HALF_BYTE);
}

// A pair of the prefix 0x090 whose home slot is free, or used, after the
// initialisation.
uint8_t suffix_with_home(bool used) {
  lzw_table_init();
  for (int suffix = 0; suffix < 256; ++suffix) {
    if ((lzw_table[home_of(0x090, static_cast<uint8_t>(suffix))].used != 0) == used) {
      return static_cast<uint8_t>(suffix);
    }
  }
  ADD_FAILURE() << "no such pair";
  return 0;
}

TEST(LzwTable, PairWithFreeHomeIsStoredThereAndLinkedFromNowhere) {
  const uint8_t suffix = suffix_with_home(false);
  const uint16_t home = home_of(0x090, suffix);
  lzw_insert(0x090, suffix);
  EXPECT_EQ(lzw_lookup(0x090, suffix), home);
  for (const LzwEntry& entry : lzw_table) EXPECT_NE(entry.link, home);
}

TEST(LzwTable, PairWithUsedHomeGoesToTheChainsEnd) {
  // (0x090, a) has its home in 0x3CB, taken by a single byte: the example
  // of the format places it at 0x495.
  lzw_table_init();
  ASSERT_EQ(home_of(0x090, 'a'), 0x3CB);
  ASSERT_TRUE(lzw_table[0x3CB].used);
  lzw_insert(0x090, 'a');
  EXPECT_EQ(lzw_lookup(0x090, 'a'), 0x495);
}

TEST(LzwTable, LookupOfAMissingPairGivesMinusOne) {
  EXPECT_EQ(lzw_lookup(0x090, suffix_with_home(false)), -1);
  EXPECT_EQ(lzw_lookup(0x090, suffix_with_home(true)), -1);
  // (0, 0) has its home in slot 0, which holds the byte 0x00 and a chain.
  EXPECT_EQ(home_of(0, 0), 0);
  EXPECT_EQ(lzw_lookup(0, 0), -1);
}

TEST(LzwTable, CollisionsProbeFromTheChainsEndAndWrapAround) {
  struct Case {
    uint16_t chain_end;
    std::vector<uint16_t> taken;  // slots already in use besides the chain
    uint16_t expected;
  };
  const Case cases[] = {
      {1000, {}, 1101},           // 101 past the end of the chain
      {4090, {}, 95},             // (4090 + 101) mod 4096
      {3994, {4095, 0}, 1},       // stepping on from 4095 goes to 0
      {2000, {2101, 2102}, 2103}  // one slot at a time past used ones
  };
  for (const Case& c : cases) {
    clear_table();
    const uint16_t home = home_of(7, 'x');
    lzw_table[home] = LzwEntry{0xFF, c.chain_end, 1, 1};
    lzw_table[c.chain_end] = LzwEntry{0xFF, 0, 2, 2};
    for (uint16_t slot : c.taken) lzw_table[slot] = LzwEntry{0xFF, 0, 3, 3};
    lzw_insert(7, 'x');
    EXPECT_EQ(lzw_table[c.chain_end].link, c.expected) << c.chain_end;
    EXPECT_EQ(lzw_table[c.expected].used, 0xFF);
    EXPECT_EQ(lzw_table[c.expected].prefix, 7);
    EXPECT_EQ(lzw_table[c.expected].link, 0);
    EXPECT_EQ(lzw_lookup(7, 'x'), c.expected);
  }
}
