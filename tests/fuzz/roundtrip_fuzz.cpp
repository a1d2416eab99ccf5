// Any bytes packed and expanded again, by each of the three methods, give
// the bytes back, with no report along the way.
#include <vector>

#include "codec/lzw.h"
#include "codec/rle.h"
#include "codec_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& bench = codecfuzz::bench();
  const codecfuzz::Bytes input(data, data + size);
  const struct {
    codecfuzz::CodecOp pack, expand;
  } methods[] = {{lzw_pack, lzw_expand}, {rle_pack, rle_expand}, {lzw_rle_pack, lzw_rle_expand}};
  // Packed with and without the index or the rows a hosted program lends,
  // the same stream.
  static std::vector<uint32_t> index(LZW_INDEX_WORDS);
  static std::vector<uint16_t> rows(LZW_ROW_WORDS);
  static std::vector<uint8_t> strings(LZW_STRING_BYTES);
  static std::vector<uint32_t> spans(LZW_TABLE_SIZE);
  for (const auto& method : methods) {
    const auto packed = bench.run(method.pack, input);
    lzw_lend_index(index.data());
    const auto indexed = bench.run(method.pack, input);
    lzw_lend_index(nullptr);
    if (indexed != packed) std::abort();
    lzw_lend_rows(rows.data());
    const auto by_rows = bench.run(method.pack, input);
    lzw_lend_rows(nullptr);
    if (by_rows != packed) std::abort();
    if (bench.run(method.expand, packed) != input || packed_last_error.raised) std::abort();
    // Expanded with the string cache a hosted program lends, the same bytes.
    lzw_lend_strings(strings.data(), LZW_STRING_BYTES, spans.data());
    const auto cached = bench.run(method.expand, packed);
    lzw_lend_strings(nullptr, 0, nullptr);
    if (cached != input || packed_last_error.raised) std::abort();
  }
  return 0;
}
