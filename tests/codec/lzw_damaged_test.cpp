// Damaged code streams: the expansion always ends, never pushes beyond its
// stack, and reports a loop in the table.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixture.h"

namespace {

// The codes 0x090, 0x00D, 0x3A7, 0x23C, 0x00D. The second and third are not
// yet in the table when they come, so the insertions (0x090, a) and
// (0x00D, 0) land elsewhere; (0x3A7, 0xEB) then fills slot 0x00D. Slots
// 0x00D and 0x3A7 now name each other as prefix, and the last code walks
// that loop.
const Bytes LOOPING_STREAM = {0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0};

}  // namespace

TEST_F(CodecTest, PrefixLoopEndsWithTheStackOverflowReport) {
  const Bytes output = run(lzw_expand, LOOPING_STREAM);
  // The four codes before the loop: a; a a; 0 0 a; 0xEB.
  EXPECT_EQ(output, (Bytes{'a', 'a', 'a', 0, 0, 'a', 0xEB}));
  ASSERT_TRUE(packed_last_error.raised);
  EXPECT_EQ(packed_last_error.severity, 1);
  EXPECT_STREQ(packed_last_error.message, "Compression stack overflow\\n");
  EXPECT_EQ(std::strlen(packed_last_error.message), 28u);  // backslash and n, no line end
  EXPECT_EQ(packed_last_error.value, 0);
  EXPECT_EQ(lzw_expansion.stack_count, 0);
  // A good stream afterwards starts with a clean record.
  EXPECT_EQ(run(lzw_expand, {0x09, 0x00}), text_bytes("a"));
  EXPECT_FALSE(packed_last_error.raised);
}

TEST_F(CodecTest, AfterTheReportTheExpansionDeliversNothingMore) {
  Bytes stream = LOOPING_STREAM;
  // More codes behind the loop are not expanded.
  for (int i = 0; i < 30; ++i) stream.insert(stream.end(), {0x09, 0x00, 0x90});
  FileChannel* in = open_input(stream);
  lzw_expand_start();
  int delivered = 0;
  while (lzw_decode_next(in) >= 0) ++delivered;
  EXPECT_EQ(delivered, 7);
  EXPECT_TRUE(packed_last_error.raised);
  EXPECT_EQ(lzw_decode_next(in), -1);
  EXPECT_EQ(lzw_expansion.stack_count, 0);
}

TEST_F(CodecTest, PushReportsWhenTheCountReaches4096AndStoresNoMore) {
  lzw_expand_start();
  for (int i = 0; i < 4095; ++i) lzw_push(static_cast<uint8_t>(i));
  EXPECT_FALSE(packed_last_error.raised);
  EXPECT_EQ(lzw_expansion.stack_count, 4095);
  lzw_push(0xAA);
  EXPECT_TRUE(packed_last_error.raised);
  EXPECT_EQ(lzw_expansion.stack[4095], 0xAA);
  EXPECT_EQ(lzw_expansion.stack_count, 0);  // the broken string is dropped
}

TEST_F(CodecTest, FreeCodesAreTakenAsThePreviousStringPlusItsFirstByte) {
  // 0x090 (a), then 0x7FF, free: a followed by a. The first code itself
  // is used unchanged even when its slot is free: suffix 0.
  EXPECT_EQ(run(lzw_expand, {0x09, 0x07, 0xFF}), text_bytes("aaa"));
  EXPECT_EQ(run(lzw_expand, {0x7F, 0xF0}), Bytes{0x00});
}

TEST_F(CodecTest, ArbitraryCodeStreamsAlwaysEnd) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const Bytes stream = random_bytes(3000 + seed * 97, seed);
    const Bytes output = run(lzw_expand, stream);
    // Each code yields at most one string of under 4096 bytes.
    EXPECT_LE(output.size(), (stream.size() * 2 / 3 + 1) * 4096) << seed;
  }
}
