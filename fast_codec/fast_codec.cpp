#include "fast_codec.h"

#include <cassert>

#include "work.h"

namespace fastcodec {

namespace {

PackWork* active_pack = nullptr;
ExpandWork* active_expand = nullptr;

void pack_loop(FileChannel* input, FileChannel* output) {
  pack_stream(*active_pack, input, output);
}

void expand_loop(FileChannel* input, FileChannel* output) {
  expand_stream(*active_expand, input, output);
}

}  // namespace

// The work is left uncleared: each loop fills what it reads, so the pages a
// stream never needs stay untouched.
FastCodec::FastCodec()
    : pack_(std::make_unique_for_overwrite<PackWork>()),
      expand_(std::make_unique_for_overwrite<ExpandWork>()) {
  assert(active_pack == nullptr);
  active_pack = pack_.get();
  active_expand = expand_.get();
  lzw_stream_loops = LzwStreamLoops{expand_loop, pack_loop};
}

FastCodec::~FastCodec() {
  lzw_stream_loops = LzwStreamLoops{};
  active_pack = nullptr;
  active_expand = nullptr;
}

}  // namespace fastcodec
