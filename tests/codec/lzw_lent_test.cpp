// The helpers a hosted caller lends the codec change no byte: packing with
// the lent index gives the stream of the plain chain walk, and expanding
// with the lent length table or string cache gives the bytes, the report and
// the table of the plain stack, for good streams and damaged ones alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "codec/lzw_index.h"
#include "codec_fixture.h"

namespace {

struct Lent {
  Lent() {
    lzw_lend_index(index.data());
    lzw_lend_lengths(lengths.data());
  }
  ~Lent() {
    lzw_lend_index(nullptr);
    lzw_lend_lengths(nullptr);
  }
  std::vector<uint32_t> index = std::vector<uint32_t>(LZW_INDEX_WORDS);
  std::vector<uint16_t> lengths = std::vector<uint16_t>(LZW_TABLE_SIZE);
};

// The rows alone.
struct LentRows {
  LentRows() { lzw_lend_rows(rows.data()); }
  ~LentRows() { lzw_lend_rows(nullptr); }
  std::vector<uint16_t> rows = std::vector<uint16_t>(LZW_ROW_WORDS);
};

// The string cache alone, of a given size.
struct LentStrings {
  explicit LentStrings(uint32_t size) { lzw_lend_strings(bytes.data(), size, spans.data()); }
  ~LentStrings() { lzw_lend_strings(nullptr, 0, nullptr); }
  std::vector<uint8_t> bytes = std::vector<uint8_t>(LZW_STRING_BYTES);
  std::vector<uint32_t> spans = std::vector<uint32_t>(LZW_TABLE_SIZE);
};

// Cache sizes: the full one, ones that run out at once or along the way,
// and none at all.
constexpr uint32_t CACHE_SIZES[] = {LZW_STRING_BYTES, 3000, 40, 0};

// The string of a slot by its prefixes, as the stack would give it.
Bytes walked(uint16_t code) {
  Bytes string;
  for (; code != LZW_NO_PREFIX; code = lzw_table[code].prefix)
    string.push_back(lzw_table[code].suffix);
  return Bytes(string.rbegin(), string.rend());
}

std::vector<Bytes> inputs() {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  Bytes runs;
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), 1000 + i * 377, static_cast<uint8_t>(i * 7));
  return {{},
          {0x61},
          all,
          random_bytes(5000, 1),
          random_bytes(200000, 2),
          words(300000, 3),
          Bytes(2'000'000, 'z'),
          runs};
}

// What an expansion left behind besides its bytes.
struct Outcome {
  Bytes bytes;
  bool raised;
  uint16_t stack_count;
  std::vector<uint16_t> prefixes;
  bool operator==(const Outcome&) const = default;
};

}  // namespace

class LentHelpersTest : public CodecTest {
 protected:
  Outcome expand(const Bytes& stream, uint16_t buffer_size) {
    Outcome outcome;
    outcome.bytes = run(lzw_expand, stream, buffer_size);
    outcome.raised = packed_last_error.raised;
    outcome.stack_count = lzw_expansion.stack_count;
    for (const LzwEntry& entry : lzw_table) outcome.prefixes.push_back(entry.prefix);
    return outcome;
  }
};

TEST_F(LentHelpersTest, PackingWithTheIndexGivesThePlainStream) {
  for (const CodecOp pack : {CodecOp{lzw_pack}, CodecOp{lzw_rle_pack}}) {
    for (const Bytes& input : inputs()) {
      const Bytes plain = run(pack, input, 1001);
      Bytes indexed;
      {
        Lent lent;
        indexed = run(pack, input, 1001);
        EXPECT_EQ(lzw_index_incomplete, 0);
      }
      EXPECT_EQ(indexed, plain) << input.size();
      EXPECT_EQ(run(lzw_expand, plain), pack == lzw_pack ? input : run(rle_pack, input));
    }
  }
}

TEST_F(LentHelpersTest, PackingOnWithTheTableFullGivesThePlainStreamWithAnyBuffer) {
  // The codes gathered once the table is full go out through buffers that
  // fill at every place of a code pair.
  for (const Bytes& input : {words(300000, 4), random_bytes(200000, 5), Bytes(700000, 'q')}) {
    for (uint16_t buffer_size : {uint16_t(7), uint16_t(8), uint16_t(32760)}) {
      const Bytes plain = run(lzw_pack, input, buffer_size);
      Lent lent;
      EXPECT_EQ(run(lzw_pack, input, buffer_size), plain) << input.size() << " " << buffer_size;
      EXPECT_EQ(run(lzw_expand, plain), input);
    }
  }
}

TEST_F(LentHelpersTest, PackingWithTheRowsGivesThePlainStream) {
  // Long runs and long strings keep lanes from joining; small buffers give
  // short rounds and lanes too short to run side by side.
  for (const Bytes& input : inputs()) {
    for (uint16_t buffer_size : {uint16_t(7), uint16_t(1001), uint16_t(32760)}) {
      if (buffer_size == 7 && input.size() > 1'000'000) continue;  // slow, and said by the others
      const Bytes plain = run(lzw_pack, input, buffer_size);
      const Bytes plain_rle = run(lzw_rle_pack, input, buffer_size);
      {
        LentRows rows;
        EXPECT_EQ(run(lzw_pack, input, buffer_size), plain) << input.size() << " " << buffer_size;
        EXPECT_EQ(run(lzw_rle_pack, input, buffer_size), plain_rle) << input.size();
        Lent lent;  // and with the index too
        EXPECT_EQ(run(lzw_pack, input, buffer_size), plain) << input.size() << " " << buffer_size;
      }
      EXPECT_EQ(run(lzw_expand, plain), input);
    }
  }
}

TEST_F(LentHelpersTest, PackingWithRowsLentUnclearedGivesThePlainStream) {
  // Whatever words the rows hold when lent, the codec reads only those it
  // has filled: a word of 1 read as a row number or a code would change the
  // stream.
  for (const Bytes& input : {words(300000, 6), random_bytes(200000, 7)}) {
    const Bytes plain = run(lzw_pack, input);
    LentRows rows;
    for (uint16_t value : {uint16_t(1), uint16_t(0x0FFF)}) {
      std::fill(rows.rows.begin(), rows.rows.end(), value);
      lzw_lend_rows(rows.rows.data());
      EXPECT_EQ(run(lzw_pack, input), plain) << input.size() << " " << value;
    }
  }
}

TEST_F(LentHelpersTest, TheRowsHoldTheTablesCodes) {
  LentRows rows;
  run(lzw_pack, words(300000, 6));
  ASSERT_TRUE(std::all_of(std::begin(lzw_table), std::end(lzw_table),
                          [](const LzwEntry& entry) { return entry.used != 0; }));
  // Every code, with and without the mark, and every byte: the string the
  // chain walk finds, or the mark and the byte's own code.
  for (uint32_t code = 0; code < LZW_TABLE_SIZE; ++code) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      const int16_t found = lzw_lookup(static_cast<uint16_t>(code), static_cast<uint8_t>(byte));
      const int expected = found >= 0 ? found
                                      : LZW_ROW_ENDS | lzw_lookup(LZW_NO_PREFIX, static_cast<uint8_t>(byte));
      ASSERT_EQ(lzw_row_find(rows.rows.data(), code, byte), expected) << code << " " << byte;
      ASSERT_EQ(lzw_row_find(rows.rows.data(), code | LZW_ROW_ENDS, byte), expected);
    }
  }
  // Each code's string length, by its prefixes.
  for (uint16_t code = 0; code < LZW_TABLE_SIZE; ++code) {
    uint16_t length = 1;
    for (uint16_t at = code; lzw_table[at].prefix != LZW_NO_PREFIX; at = lzw_table[at].prefix) ++length;
    ASSERT_EQ(rows.rows[LZW_ROW_LENGTHS + code], length) << code;
  }
}

TEST_F(LentHelpersTest, ExpandingWithTheLengthsGivesThePlainBytes) {
  for (const Bytes& input : inputs()) {
    const Bytes stream = run(lzw_pack, input);
    // Small buffers make many strings miss the room left and take the stack.
    for (uint16_t buffer_size : {uint16_t(7), uint16_t(1001), uint16_t(32760)}) {
      const Outcome plain = expand(stream, buffer_size);
      Lent lent;
      EXPECT_EQ(expand(stream, buffer_size), plain) << input.size() << " " << buffer_size;
      EXPECT_EQ(plain.bytes, input);
    }
  }
}

TEST_F(LentHelpersTest, DamagedStreamsExpandAsWithThePlainStack) {
  // The looping stream of the damaged-stream tests, then noise of many
  // kinds: free codes, free first codes, prefixes filled late.
  std::vector<Bytes> streams = {{0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0}};
  for (uint32_t seed = 1; seed <= 60; ++seed)
    streams.push_back(random_bytes(500 + seed * 211, seed));
  int raised = 0;
  for (const Bytes& stream : streams) {
    for (uint16_t buffer_size : {uint16_t(13), uint16_t(32760)}) {
      const Outcome plain = expand(stream, buffer_size);
      raised += plain.raised;
      Lent lent;
      EXPECT_EQ(expand(stream, buffer_size), plain) << stream.size() << " " << buffer_size;
    }
  }
  EXPECT_GT(raised, 0);  // some of them loop and end with the report
}

TEST_F(LentHelpersTest, ExpandingWithTheStringCacheGivesThePlainBytes) {
  for (const Bytes& input : inputs()) {
    const Bytes stream = run(lzw_pack, input);
    for (uint16_t buffer_size : {uint16_t(7), uint16_t(1001), uint16_t(32760)}) {
      if (buffer_size == 7 && input.size() > 1'000'000) continue;  // slow, and said by the others
      const Outcome plain = expand(stream, buffer_size);
      EXPECT_EQ(plain.bytes, input);
      for (const uint32_t cache_size : CACHE_SIZES) {
        LentStrings strings(cache_size);
        EXPECT_EQ(expand(stream, buffer_size), plain)
            << input.size() << " " << buffer_size << " " << cache_size;
      }
      LentStrings strings(LZW_STRING_BYTES);
      Lent lent;  // with the index and the length table too
      EXPECT_EQ(expand(stream, buffer_size), plain) << input.size() << " " << buffer_size;
    }
  }
}

TEST_F(LentHelpersTest, DamagedStreamsExpandAsWithThePlainStackThroughTheCache) {
  std::vector<Bytes> streams = {{0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0}};
  for (uint32_t seed = 1; seed <= 60; ++seed)
    streams.push_back(random_bytes(500 + seed * 211, seed));
  // Long enough to fill the table and go on with it fixed.
  for (uint32_t seed = 61; seed <= 64; ++seed) streams.push_back(random_bytes(40000, seed));
  int raised = 0;
  for (const Bytes& stream : streams) {
    for (uint16_t buffer_size : {uint16_t(13), uint16_t(32760)}) {
      const Outcome plain = expand(stream, buffer_size);
      raised += plain.raised;
      for (const uint32_t cache_size : CACHE_SIZES) {
        LentStrings strings(cache_size);
        EXPECT_EQ(expand(stream, buffer_size), plain)
            << stream.size() << " " << buffer_size << " " << cache_size;
      }
    }
  }
  EXPECT_GT(raised, 0);
}

TEST_F(LentHelpersTest, TheCacheHoldsEachSlotsStringAsItsPrefixesSpellIt) {
  for (const uint32_t cache_size : {LZW_STRING_BYTES, uint32_t(3000)}) {
    LentStrings strings(cache_size);
    run(lzw_expand, run(lzw_pack, words(300000, 3)));
    int cached = 0;
    for (uint16_t code = 0; code < LZW_TABLE_SIZE; ++code) {
      const uint32_t span = strings.spans[code];
      if (span == 0) continue;
      ++cached;
      const uint8_t* const string = strings.bytes.data() + (span >> 12);
      EXPECT_EQ(Bytes(string, string + (span & LZW_SPAN_LENGTH)), walked(code)) << code;
      EXPECT_LE((span >> 12) + (span & LZW_SPAN_LENGTH) + LZW_STRING_SLACK, cache_size);
    }
    if (cache_size == LZW_STRING_BYTES) {
      EXPECT_EQ(cached, LZW_TABLE_SIZE);  // the table is full, and every string fits
    } else {
      EXPECT_GT(cached, 256);
      EXPECT_LT(cached, LZW_TABLE_SIZE);  // the room ran out
    }
  }
}

TEST_F(LentHelpersTest, TheCacheWritesNothingPastTheOutputBuffer) {
  const Bytes input = words(300000, 5);
  const Bytes stream = run(lzw_pack, input);
  for (uint16_t buffer_size : {uint16_t(20), uint16_t(1001), uint16_t(32760)}) {
    // The 64 bytes behind the output buffer belong to someone else.
    for (uint16_t i = 0; i < 64; ++i)
      far_write8(OUTPUT_SEGMENT, static_cast<uint16_t>(buffer_size + i),
                 static_cast<uint8_t>(0xA5 ^ i));
    LentStrings strings(LZW_STRING_BYTES);
    EXPECT_EQ(run(lzw_expand, stream, buffer_size), input);
    for (uint16_t i = 0; i < 64; ++i)
      EXPECT_EQ(far_read8(OUTPUT_SEGMENT, static_cast<uint16_t>(buffer_size + i)), 0xA5 ^ i)
          << buffer_size;
  }
}
