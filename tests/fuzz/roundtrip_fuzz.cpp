// Any bytes packed and expanded again, by each of the three methods, give
// the bytes back, with no report along the way; the fast codec's loops
// make the very stream of the plain ones and expand it alike.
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
  } methods[] = {{lzw_pack, lzw_expand}, {rle_pack, rle_expand}, {lzw_rle_pack, lzw_rle_expand}};
  for (const auto& method : methods) {
    lzw_stream_loops = LzwStreamLoops{};
    const auto packed = bench.run(method.pack, input);
    if (bench.run(method.expand, packed) != input || packed_last_error.raised) std::abort();
    lzw_stream_loops = fast;
    if (bench.run(method.pack, input) != packed) std::abort();
    if (bench.run(method.expand, packed) != input || packed_last_error.raised) std::abort();
  }
  return 0;
}
