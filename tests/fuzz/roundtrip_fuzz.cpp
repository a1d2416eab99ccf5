// Any bytes packed and expanded again, by each of the three methods, give
// the bytes back, with no report along the way; the fast codec's loops
// make the very stream of the plain ones and expand it alike. Only lzw has
// whole-stream loops to put in place: the other two run once.
#include "codec/lzw.h"
#include "codec/rle.h"
#include "codec_fuzz_harness.h"
#include "fast_codec/fast_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fastcodec::FastCodec fast_codec;
  static const LzwStreamLoops fast = lzw_stream_loops;
  auto& bench = codecfuzz::bench();
  const codecfuzz::Bytes input(data, data + size);
  const struct {
    codecfuzz::CodecOp pack, expand;
    bool fast_loops;
  } methods[] = {{lzw_pack, lzw_expand, true},
                 {rle_pack, rle_expand, false},
                 {lzw_rle_pack, lzw_rle_expand, false}};
  for (const auto& method : methods) {
    lzw_stream_loops = LzwStreamLoops{};
    const auto packed = bench.run(method.pack, input);
    if (bench.run(method.expand, packed) != input || packed_last_error.raised) std::abort();
    if (!method.fast_loops) continue;
    lzw_stream_loops = fast;
    if (bench.run(method.pack, input) != packed) std::abort();
    if (bench.run(method.expand, packed) != input || packed_last_error.raised) std::abort();
  }
  return 0;
}
