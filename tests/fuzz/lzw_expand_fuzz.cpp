// Any bytes as a code stream: the expansion ends, keeps to its stack, and
// gives the same bytes as the step-by-step decoding, the lent length table
// or string cache or not.
#include <vector>

#include "codec/lzw.h"
#include "codec_fuzz_harness.h"

namespace {

void expand_by_steps(FileChannel* input, FileChannel* output) {
  lzw_expand_start();
  for (int16_t byte; (byte = lzw_decode_next(input)) >= 0;) {
    if (lzw_expansion.stack_count >= LZW_STACK_SIZE) std::abort();
    channel_put(output, static_cast<uint8_t>(byte));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& bench = codecfuzz::bench();
  // The whole expansion with the length table a hosted program lends it.
  static std::vector<uint16_t> lengths(LZW_TABLE_SIZE);
  lzw_lend_lengths(lengths.data());
  const auto whole = bench.run(lzw_expand, data, size);
  lzw_lend_lengths(nullptr);
  const bool overflowed = packed_last_error.raised;
  // And with the string cache, of its full size and of a room the first
  // byte chooses, so that the cache also runs out.
  static std::vector<uint8_t> strings(LZW_STRING_BYTES);
  static std::vector<uint32_t> spans(LZW_TABLE_SIZE);
  const uint32_t room = size == 0 ? 0 : data[0] * 37u;
  for (const uint32_t cache_size : {LZW_STRING_BYTES, room}) {
    lzw_lend_strings(strings.data(), cache_size, spans.data());
    const auto cached = bench.run(lzw_expand, data, size);
    lzw_lend_strings(nullptr, 0, nullptr);
    if (cached != whole || overflowed != packed_last_error.raised) std::abort();
  }
  const auto stepped = bench.run(expand_by_steps, data, size);
  if (whole != stepped || overflowed != packed_last_error.raised) std::abort();
  // Each complete code gives at most one string of under 4096 bytes.
  if (whole.size() > (size * 2 / 3 + 1) * 4096) std::abort();
  return 0;
}
