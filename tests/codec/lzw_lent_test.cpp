// The helpers a hosted caller lends the codec change no byte: packing with
// the lent index gives the stream of the plain chain walk, and expanding
// with the lent length table gives the bytes, the report and the table of
// the plain stack, for good streams and damaged ones alike.
#include <gtest/gtest.h>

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
  for (uint32_t seed = 1; seed <= 60; ++seed) streams.push_back(random_bytes(500 + seed * 211, seed));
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
