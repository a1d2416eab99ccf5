// The code stream's layout, the format's examples, and how the expansion
// treats streams that end early.
#include <gtest/gtest.h>

#include "codec_fixture.h"

namespace {

// Writes codes through the code writer and gives the stream's bytes.
struct CodeWriterCase {
  std::vector<uint16_t> codes;
  Bytes stream;
};

}  // namespace

TEST_F(CodecTest, CodeWriterPacksTwoCodesInThreeBytesAndAnOddOneInTwo) {
  const CodeWriterCase cases[] = {
      {{}, {}},
      {{0x090}, {0x09, 0x00}},
      {{0xABC, 0x123}, {0xAB, 0xC1, 0x23}},
      {{0x090, 0x138, 0x116}, {0x09, 0x01, 0x38, 0x11, 0x60}},
      {{0xFFF, 0x000, 0xFFF, 0x001}, {0xFF, 0xF0, 0x00, 0xFF, 0xF0, 0x01}},
  };
  for (const CodeWriterCase& c : cases) {
    lzw_table_init();
    FileChannel* out = open_output();
    for (uint16_t code : c.codes) lzw_write_code(out, code);
    lzw_flush_codes(out);
    EXPECT_EQ(close_all(), c.stream) << c.codes.size() << " codes";
  }
}

TEST_F(CodecTest, CodeReaderGivesTheCodesBackAndDropsAnIncompleteLastOne) {
  const struct {
    Bytes stream;
    std::vector<int16_t> codes;
  } cases[] = {
      {{}, {}},
      {{0x09}, {}},  // half a code
      {{0x09, 0x01}, {0x090}},
      {{0x09, 0x01, 0x38}, {0x090, 0x138}},
      {{0x09, 0x01, 0x38, 0x11}, {0x090, 0x138}},               // the third code lacks a byte
      {{0x09, 0x01, 0x38, 0x11, 0x6F}, {0x090, 0x138, 0x116}},  // low half ignored
  };
  for (const auto& c : cases) {
    lzw_table_init();
    FileChannel* in = open_input(c.stream);
    std::vector<int16_t> codes;
    for (int16_t code; (code = lzw_read_code(in)) >= 0;) codes.push_back(code);
    EXPECT_EQ(codes, c.codes) << c.stream.size() << " bytes";
    EXPECT_EQ(lzw_read_code(in), -1);
    close_channels();
  }
}

TEST_F(CodecTest, FormatExamplesPackAndExpand) {
  const struct {
    Bytes input;
    Bytes stream;
  } examples[] = {
      {text_bytes("abc"), {0x09, 0x01, 0x38, 0x11, 0x60}},
      {text_bytes("aaaa"), {0x09, 0x04, 0x95, 0x09, 0x00}},
      {{}, {}},
      {{0x00}, {0x00, 0x00}},
      {{0x01, 0x02}, {0x06, 0x50, 0x40}},  // codes 101 and 64
  };
  for (const auto& e : examples) {
    EXPECT_EQ(run(lzw_pack, e.input), e.stream);
    EXPECT_EQ(run(lzw_expand, e.stream), e.input);
  }
}

TEST_F(CodecTest, ExpansionOfATruncatedStreamKeepsTheCompleteCodes) {
  const Bytes input = words(5000, 7);
  const Bytes stream = run(lzw_pack, input);
  ASSERT_GT(stream.size(), 100u);
  // Cutting inside a code: the expansion is a prefix of the input, and
  // cutting further never makes it longer.
  size_t previous_length = input.size();
  for (size_t cut = stream.size() - 1; cut + 60 > stream.size(); --cut) {
    const Bytes partial = run(lzw_expand, Bytes(stream.begin(), stream.begin() + cut));
    ASSERT_LE(partial.size(), previous_length);
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), input.begin())) << cut;
    previous_length = partial.size();
  }
  EXPECT_LT(previous_length, input.size());
}

TEST_F(CodecTest, OneCodeExpandsToOneByteAndHalfACodeToNothing) {
  EXPECT_EQ(run(lzw_expand, {0x09, 0x00}), text_bytes("a"));
  EXPECT_EQ(run(lzw_expand, {0x09}), Bytes{});
}
