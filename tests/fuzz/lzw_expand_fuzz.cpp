// Any bytes as a code stream: the expansion ends, keeps to its stack, and
// gives the same bytes and report by the fast codec's loop and by the
// step-by-step decoding, which is the plain loop with its stack checked at
// every byte.
#include "codec/lzw.h"
#include "codec_fuzz_harness.h"
#include "fast_codec/fast_codec.h"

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
  static const fastcodec::FastCodec fast_codec;
  static const LzwStreamLoops fast = lzw_stream_loops;
  auto& bench = codecfuzz::bench();
  lzw_stream_loops = fast;
  const auto whole = bench.run(lzw_expand, data, size);
  const bool overflowed = packed_last_error.raised;
  lzw_stream_loops = LzwStreamLoops{};
  const auto stepped = bench.run(expand_by_steps, data, size);
  if (stepped != whole || overflowed != packed_last_error.raised) std::abort();
  // Each complete code gives at most one string of under 4096 bytes.
  if (whole.size() > (size * 2 / 3 + 1) * 4096) std::abort();
  return 0;
}
