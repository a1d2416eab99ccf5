// Any bytes as a stacked stream: the expansion ends, and it gives exactly
// the run-length decoding of what the plain expansion gives.
#include "codec/lzw.h"
#include "codec/rle.h"
#include "codec_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& bench = codecfuzz::bench();
  const auto stacked = bench.run(lzw_rle_expand, data, size);
  const bool stacked_error = packed_last_error.raised;
  const auto plain = bench.run(lzw_expand, data, size);
  if (stacked_error != packed_last_error.raised) std::abort();
  if (!stacked_error && bench.run(rle_expand, plain) != stacked) std::abort();
  return 0;
}
