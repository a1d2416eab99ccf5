// Packing and expanding give every input back, the table's budget included.
#include <gtest/gtest.h>

#include <numeric>

#include "codec_fixture.h"

namespace {

Bytes all_byte_values() {
  Bytes bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

int used_slots() {
  int used = 0;
  for (const LzwEntry& entry : lzw_table) used += entry.used == 0xFF;
  return used;
}

}  // namespace

TEST_F(CodecTest, RoundTripsGiveTheInputBack) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0x90}},
      {"all byte values", all_byte_values()},
      {"noise 1000", random_bytes(1000, 1)},
      {"noise 40000", random_bytes(40000, 2)},
      {"noise 300000", random_bytes(300000, 3)},
      {"text 200000", words(200000, 4)},
      {"runs of zeros", Bytes(70000, 0x00)},
  };
  for (const auto& c : cases) {
    // An odd, small buffer makes the channels cross many boundaries.
    const Bytes stream = run(lzw_pack, c.input, 777);
    EXPECT_EQ(run(lzw_expand, stream, 1001), c.input) << c.name;
  }
}

TEST_F(CodecTest, EachCodeOfAStreamTakesTwelveBits) {
  const Bytes noise = random_bytes(10000, 5);
  const Bytes stream = run(lzw_pack, noise);
  size_t codes = 0;
  FileChannel* in = open_input(stream);
  lzw_table_init();
  while (lzw_read_code(in) >= 0) ++codes;
  EXPECT_EQ(stream.size(), codes * 3 / 2 + codes % 2);
  EXPECT_GT(codes, 5000u);  // noise barely packs
}

TEST_F(CodecTest, TableFillsAfter3840StringsAndStaysFixed) {
  // Noise misses on almost every byte: the budget runs out early, and the
  // rest is packed and expanded with the full table.
  const Bytes input = random_bytes(100000, 6);
  const Bytes stream = run(lzw_pack, input);
  EXPECT_EQ(lzw_compression.budget, 0);
  EXPECT_EQ(used_slots(), 4096);
  const LzwEntry last_packed = lzw_table[4095];
  EXPECT_EQ(run(lzw_expand, stream), input);
  EXPECT_EQ(lzw_expansion.budget, 0);
  EXPECT_EQ(used_slots(), 4096);
  EXPECT_EQ(lzw_table[4095].prefix, last_packed.prefix);
  EXPECT_EQ(lzw_table[4095].suffix, last_packed.suffix);
}

TEST_F(CodecTest, MillionsOfEqualBytesRoundTripWithTheStackAtMost3841) {
  const Bytes input(8'000'000, 'z');
  const Bytes stream = run(lzw_pack, input);
  // Strings of every length up to 3841 fill the table; after that each code
  // stands for 3841 bytes.
  EXPECT_LT(stream.size(), 8'000'000u / 3841 * 3 / 2 + 5000);

  FileChannel* in = open_input(stream);
  FileChannel* out = open_output();
  lzw_expand_start();
  size_t length = 0;
  uint16_t deepest = 0;
  bool intact = true;
  for (int16_t byte; (byte = lzw_decode_next(in)) >= 0; ++length) {
    intact = intact && byte == 'z';
    // The stack holds the rest of the string after the byte just handed out.
    if (lzw_expansion.stack_count + 1 > deepest) deepest = lzw_expansion.stack_count + 1;
  }
  EXPECT_TRUE(intact);
  EXPECT_EQ(length, input.size());
  EXPECT_EQ(deepest, 3841);
  EXPECT_FALSE(packed_last_error.raised);
  (void)out;
}
