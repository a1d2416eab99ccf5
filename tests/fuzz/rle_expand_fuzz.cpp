// Any bytes as run-length coded form: the decoding ends, writes no more than
// 255 bytes for each coded byte, and coding the result again decodes back
// to the same result.
#include "codec/rle.h"
#include "codec_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& bench = codecfuzz::bench();
  const auto decoded = bench.run(rle_expand, data, size);
  if (packed_last_error.raised) std::abort();
  if (decoded.size() > size * 255) std::abort();
  const auto again = bench.run(rle_expand, bench.run(rle_pack, decoded));
  if (again != decoded) std::abort();
  return 0;
}
