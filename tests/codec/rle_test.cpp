// The run-length layer: the coded forms, the decoder's edge cases, the
// stacked variants and the report of a bad state.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixture.h"

namespace {

Bytes repeat(size_t count, uint8_t byte) {
  return Bytes(count, byte);
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

// A run of three or more becomes the byte, 0x90 and the full length, while one or two equal bytes
// stay as they are. The length is one byte, so a run is cut at 255 and the byte is written again
// for the rest: 300 gives 255 and 45 (0x2D), and 256 leaves a single plain byte. A literal 0x90 is
// coded as 0x90 0x00 each time, even within a run.
TEST_F(CodecTest, RunLengthCodedFormsAndBack) {
  const struct {
    Bytes input;
    Bytes coded;
  } cases[] = {
      {{}, {}},
      {{0x41}, {0x41}},
      {{0x41, 0x41}, {0x41, 0x41}},
      {{0x41, 0x41, 0x41}, {0x41, 0x90, 0x03}},
      {{0x41, 0x41, 0x41, 0x42}, {0x41, 0x90, 0x03, 0x42}},
      {{0x00, 0x00, 0x00}, {0x00, 0x90, 0x03}},
      {{0x90}, {0x90, 0x00}},
      {{0x90, 0x90, 0x90}, {0x90, 0x00, 0x90, 0x00, 0x90, 0x00}},
      {{0x58, 0x90}, {0x58, 0x90, 0x00}},
      {{0x41, 0x41, 0x41, 0x90}, {0x41, 0x90, 0x03, 0x90, 0x00}},
      {{0x90, 0x41, 0x41, 0x41}, {0x90, 0x00, 0x41, 0x90, 0x03}},
      {{0x41, 0x41, 0x42, 0x42}, {0x41, 0x41, 0x42, 0x42}},
      {repeat(255, 0x41), {0x41, 0x90, 0xFF}},
      {repeat(256, 0x41), {0x41, 0x90, 0xFF, 0x41}},
      {repeat(257, 0x41), {0x41, 0x90, 0xFF, 0x41, 0x41}},
      {repeat(300, 0x41), {0x41, 0x90, 0xFF, 0x41, 0x90, 0x2D}},
      {join({repeat(510, 0x41), {0x42}}), {0x41, 0x90, 0xFF, 0x41, 0x90, 0xFF, 0x42}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(rle_pack, c.input), c.coded) << c.input.size() << " bytes";
    EXPECT_EQ(run(rle_expand, c.coded), c.input) << c.input.size() << " bytes";
  }
}

// The count includes the byte already written, so a count of n adds n - 1 copies: 1 adds none and
// 2 adds one. With no byte before the escape the repeated value is 0x00, hence 0x90 0x04 gives
// three zeros. After an escaped 0x90 a run still repeats the 0x41 before it.
TEST_F(CodecTest, RunLengthDecoderEdgeCases) {
  const struct {
    const char* name;
    Bytes coded;
    Bytes decoded;
  } cases[] = {
      {"escape 1 adds nothing", {0x41, 0x90, 0x01}, {0x41}},
      {"escape 2 repeats once", {0x41, 0x90, 0x02}, {0x41, 0x41}},
      {"an escaped 0x90 is not the last byte",
       {0x41, 0x90, 0x00, 0x90, 0x03},
       {0x41, 0x90, 0x41, 0x41}},
      {"a stream that begins with an escape repeats 0x00", {0x90, 0x04}, {0x00, 0x00, 0x00}},
      {"an escape at the very end writes nothing", {0x41, 0x90}, {0x41}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(rle_expand, c.coded), c.decoded) << c.name;
}

// The earlier expansion ends on 0x55 or 0x66. A last byte carried over into the next operation
// would come out twice in place of the zeros. The stacked decoder gets the same coded bytes,
// packed with LZW alone so that no run-length coder changes them.
TEST_F(CodecTest, LeadingEscapeDoesNotDependOnThePreviousOperation) {
  run(rle_expand, {0x55});
  EXPECT_EQ(run(rle_expand, {0x90, 0x03}), repeat(2, 0x00));
  run(rle_expand, {0x66});
  EXPECT_EQ(run(lzw_rle_expand, run(lzw_pack, {0x90, 0x03})), repeat(2, 0x00));
}

TEST_F(CodecTest, RunLengthLayersRoundTrip) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"empty", {}},
      {"escapes", repeat(1000, 0x90)},
      {"long run", repeat(2'000'000, 0x07)},
      {"mixed runs", join({repeat(3, 1), repeat(254, 2), {0x90}, repeat(256, 3), {4, 4}})},
      {"noise", random_bytes(50000, 11)},
      {"text", words(80000, 12)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(rle_expand, run(rle_pack, c.input)), c.input) << c.name;
    EXPECT_EQ(run(lzw_rle_expand, run(lzw_rle_pack, c.input)), c.input) << c.name;
  }
}

// A round trip alone would accept a private format shared by both stacked functions. Comparing the
// bytes ties the stacked packer to the two single layers, with a run of 300 crossing the 255
// limit.
TEST_F(CodecTest, StackedPackIsLzwOverTheCodedBytes) {
  const Bytes input = join({repeat(300, 0x41), words(5000, 13)});
  EXPECT_EQ(run(lzw_rle_pack, input), run(lzw_pack, run(rle_pack, input)));
}

TEST_F(CodecTest, BadStateIsReportedAndEndsTheCoding) {
  FileChannel* in = open_input(text_bytes("AAAA"));
  FileChannel* out = open_output();
  rle_state.state = 7;
  EXPECT_EQ(rle_encode_next(in), -1);
  ASSERT_TRUE(packed_last_error.raised);
  EXPECT_EQ(packed_last_error.severity, 1);
  EXPECT_STREQ(packed_last_error.message, "BUG - bad NCR state (%d)\\n");
  // The message ends in a backslash and the letter n, two characters, not a line feed: 24
  // characters before them make 26.
  EXPECT_EQ(std::strlen(packed_last_error.message), 26u);
  EXPECT_EQ(packed_last_error.value, 7);

  // The encoder's report is wiped first, so that the raised flag and the value 2 can only come
  // from the decoder.
  packed_last_error = PackedError{};
  rle_state.state = 2;  // a decoder knows only 0 and 1
  rle_decode_put(out, 0x41);
  EXPECT_TRUE(packed_last_error.raised);
  EXPECT_EQ(packed_last_error.value, 2);
  // The byte given to the decoder in the bad state never reached the output.
  EXPECT_EQ(close_all(), Bytes{});
}
