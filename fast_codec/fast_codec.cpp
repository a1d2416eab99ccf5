#include "fast_codec.h"

#include <cassert>

#include "expand_pipeline.h"
#include "lane_workers.h"
#include "work.h"

namespace fastcodec {

namespace {

FastCodec* active = nullptr;

void pack_loop(FileChannel* input, FileChannel* output) {
  pack_stream(active->pack_work(), active->lane_workers(), input, output);
}

void expand_loop(FileChannel* input, FileChannel* output) {
  expand_stream(active->expand_work(), active->expand_pipeline(), input, output);
}

}  // namespace

FastCodec::FastCodec(unsigned threads, uint32_t long_expansion)
    : workers_(std::make_unique<LaneWorkers>(threads)),
      pipeline_(std::make_unique<ExpandPipeline>(threads, long_expansion)) {
  assert(active == nullptr);
  active = this;
  lzw_stream_loops = LzwStreamLoops{expand_loop, pack_loop};
}

FastCodec::~FastCodec() {
  lzw_stream_loops = LzwStreamLoops{};
  active = nullptr;
}

// Each loop's work is allocated at its first stream, so that a program that
// only packs, or only expands, never maps the other's. It is left uncleared:
// each loop fills what it reads, so the pages a stream never needs stay
// untouched.
PackWork& FastCodec::pack_work() {
  if (!pack_) pack_ = std::make_unique_for_overwrite<PackWork>();
  return *pack_;
}

ExpandWork& FastCodec::expand_work() {
  if (!expand_) expand_ = std::make_unique_for_overwrite<ExpandWork>();
  return *expand_;
}

}  // namespace fastcodec
