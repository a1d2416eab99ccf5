// The caller's side of expansion on several threads (expand_pipeline.h):
// it fills blocks of code pairs and deals them out to the helpers in turn,
// reads the next buffer-full while the helpers decode, and moves each
// block's strings, in order, from its helper's ring into the output
// buffer, writing that out whenever it is full and another byte is to
// come, as channel_put does. The input's reads and the output's writes are
// the plain loop's, in order; the reads run ahead of the writes.
#include <cstring>

#include "expand_pipeline.h"
#include "work.h"

namespace fastcodec {

namespace {

// A block is published once it holds this much, or would not hold another
// buffer-full: small buffers go to a helper several at a time.
constexpr uint32_t BLOCK_FULL = 8192;

class Overlapped {
 public:
  Overlapped(ExpandWork& work, ExpandPipeline& pipeline, FileChannel* input, FileChannel* output)
      : work_(work), pipeline_(pipeline), input_(input), output_(output) {
    moving_ = pipeline.blocks();
    moving_start_ = pipeline.lane(moving_).consumed();
  }

  void run();

 private:
  bool slot_free() const {
    return pipeline_.blocks() - moving_ < BLOCK_SLOTS * pipeline_.helpers();
  }
  void feed();
  void publish();
  bool move_out(ExpandLane& lane, uint64_t end);
  bool put_block(const CodeBlock& block);
  void next_block();
  void finish();
  void stop_at(const CodeBlock& block, uint64_t failed);

  ExpandWork& work_;
  ExpandPipeline& pipeline_;
  FileChannel* const input_;
  FileChannel* const output_;
  uint32_t filled_ = 0;  // bytes in the block being filled
  uint8_t carry_[2] = {};
  uint32_t carried_ = 0;  // bytes of a pair the last block published left
  bool ended_ = false;    // the input's last fill failed
  uint8_t last_pair_[3] = {};
  bool any_pair_ = false;
  uint32_t moving_;        // the first block whose strings are not all moved out
  uint64_t moving_start_;  // where they start in its helper's ring count
};

// A buffer-full into the block being filled, and the next one read while
// the helpers work.
void Overlapped::feed() {
  CodeBlock& block = pipeline_.block(pipeline_.blocks());
  if (filled_ == 0) {
    std::memcpy(block.bytes, carry_, carried_);
    filled_ = carried_;
    carried_ = 0;
  }
  const auto length = static_cast<uint16_t>(input_->limit - input_->position);
  std::memcpy(block.bytes + filled_, near(input_->buffer_segment, input_->position), length);
  filled_ += length;
  input_->position = input_->limit;
  if (filled_ >= BLOCK_FULL || filled_ + input_->buffer_size > BLOCK_BYTES) publish();
  ended_ = channel_fill(input_) != 0;
  if (ended_ && filled_ != 0) publish();
}

// The block's whole pairs go to a helper, the one or two bytes behind
// them to the next block.
void Overlapped::publish() {
  CodeBlock& block = pipeline_.block(pipeline_.blocks());
  const uint32_t pairs = filled_ / 3;
  carried_ = filled_ - 3 * pairs;
  std::memcpy(carry_, block.bytes + 3 * pairs, carried_);
  filled_ = 0;
  if (pairs == 0) return;
  block.pairs = pairs;
  std::memcpy(last_pair_, block.bytes + 3 * (pairs - 1), 3);
  any_pair_ = true;
  pipeline_.publish();
}

// The lane's strings up to end of its ring count into the output buffer;
// false at a failed write.
bool Overlapped::move_out(ExpandLane& lane, uint64_t end) {
  const uint8_t* const ring = lane.ring();
  while (lane.consumed() != end) {
    if (output_->position == output_->limit && channel_flush(output_) != 0) {
      stop_at(pipeline_.block(moving_), lane.consumed());
      return false;
    }
    const uint64_t waiting = end - lane.consumed();
    const uint32_t room = output_->limit - output_->position;
    const auto length = static_cast<uint32_t>(waiting < room ? waiting : room);
    const uint32_t at = lane.consumed() & (RING_BYTES - 1);
    const uint32_t part = length < RING_BYTES - at ? length : RING_BYTES - at;
    uint8_t* const out = near(output_->buffer_segment, output_->position);
    std::memcpy(out, ring + at, part);
    std::memcpy(out + part, ring, length - part);
    output_->position = static_cast<uint16_t>(output_->position + length);
    output_->count = static_cast<uint16_t>(output_->count + length);
    lane.consume(length);
  }
  return true;
}

// The block's strings are all out: its slot is free, and the next block's
// strings start where its helper's ring count stands.
void Overlapped::next_block() {
  ++moving_;
  moving_start_ = pipeline_.lane(moving_).consumed();
}

void Overlapped::run() {
  for (;;) {
    if (!ended_ && slot_free()) {
      feed();
      continue;
    }
    if (moving_ == pipeline_.blocks()) break;  // the input ended, and every string is out
    ExpandLane& lane = pipeline_.lane(moving_);
    const uint32_t decoded = lane.decoded();
    const uint64_t produced = lane.produced();
    const bool whole = decoded > moving_ / pipeline_.helpers();
    const uint64_t end = whole ? pipeline_.block(moving_).output_end : produced;
    const bool moved = lane.consumed() != end;
    if (!move_out(lane, end)) return;
    if (whole) {
      next_block();
    } else if (!moved && !lane.wait_or_take(produced, decoded, moving_ / pipeline_.helpers())) {
      if (!put_block(pipeline_.block(moving_))) return;
      next_block();
    }
  }
  finish();
}

// A block its helper was late for, code by code into the output; false at
// a failed write, the state left as the plain loop leaves it there.
bool Overlapped::put_block(const CodeBlock& block) {
  for (uint32_t pair = 0; pair < block.pairs; ++pair) {
    const uint8_t* const bytes = block.bytes + 3 * pair;
    for (const bool first : {true, false}) {
      if (!put_cached(work_, output_, first ? pair_first_code(bytes) : pair_second_code(bytes))) {
        lzw_read_pending = first ? bytes[1] & 0x0F : LZW_NO_HALF_BYTE;
        pipeline_.abandon();
        return false;
      }
    }
  }
  return true;
}

// The codec's state as the plain loop leaves it at the stream's end: the
// table's step at the last code, and the one or two bytes left read as
// lzw_read_code reads them (a lone byte is dropped, and of two, the code
// goes out and its half-byte waits).
void Overlapped::finish() {
  if (any_pair_) {
    const uint16_t last = pair_second_code(last_pair_);
    lzw_expansion.previous = last;
    lzw_expansion.first_byte = work_.bytes[work_.spans[last] >> 12];
  }
  if (carried_ != 2) return;
  lzw_read_pending = carry_[1] & 0x0F;
  put_cached(work_, output_, pair_first_code(carry_));
}

// A write failed at byte failed of the block's helper's ring count: the
// helpers stop, and the codec's state is left as the plain loop leaves it
// there, by the code whose string holds that byte (put_string).
void Overlapped::stop_at(const CodeBlock& block, uint64_t failed) {
  pipeline_.abandon();
  uint64_t at = moving_start_;
  for (uint32_t pair = 0; pair < block.pairs; ++pair) {
    const uint8_t* const bytes = block.bytes + 3 * pair;
    for (const bool first : {true, false}) {
      const uint16_t code = first ? pair_first_code(bytes) : pair_second_code(bytes);
      const uint32_t span = work_.spans[code];
      const uint32_t length = span & SPAN_LENGTH;
      if (failed < at + length) {
        const uint8_t* const string = work_.bytes + (span >> 12);
        LzwExpansion& x = lzw_expansion;
        x.previous = code;
        x.first_byte = string[0];
        leave_on_stack(string, static_cast<uint16_t>(length),
                       static_cast<uint16_t>(at + length - failed - 1));
        lzw_read_pending = first ? bytes[1] & 0x0F : LZW_NO_HALF_BYTE;
        return;
      }
      at += length;
    }
  }
}

}  // namespace

void expand_overlapped(ExpandWork& work, ExpandPipeline& pipeline, FileChannel* input,
                       FileChannel* output) {
  Overlapped(work, pipeline, input, output).run();
}

}  // namespace fastcodec
