// Expansion by the string cache: each slot the table fills gets its whole
// string written out in the cache, so that a code is one copy into the
// output buffer. Once the table is full, two codes at a time come straight
// out of the input buffer's three bytes, with both buffers' places in
// locals. A code that is not cached goes by the codec's own stack and
// channel_put.
#include <bit>
#include <cstring>

#include "codec/packed.h"
#include "expand_pipeline.h"
#include "slots.h"
#include "work.h"

namespace fastcodec {

namespace {

// A short string is copied as STRING_SLACK bytes: the cache keeps that many
// readable behind every string, and the room is checked for them, so no
// byte goes past the output's limit; the ones beyond the string are
// overwritten by the next string or never written out.
constexpr uint16_t SHORT = STRING_SLACK;
constexpr uint32_t ROOM = STRING_BYTES - STRING_SLACK;  // bytes the strings may take
// The longest mean length of the full table's strings for which the
// expansion goes on several threads.
constexpr uint32_t OVERLAPPED_STRINGS = 32;
static_assert(std::endian::native == std::endian::little, "a pair's bytes are read swapped");

// A new copy of a string of length bytes, the first length - 1 of them from
// string, then last, with as much room again behind it where the cache has
// it; the span of slot, 0 when it does not fit.
uint32_t copy_string(ExpandWork& work, uint16_t slot, const uint8_t* string, uint32_t length,
                     uint8_t last) {
  const uint32_t at = work.end;
  if (ROOM - at < length) return 0;
  const uint32_t room = ROOM - at < 2 * length ? ROOM - at : 2 * length;
  std::memcpy(work.bytes + at, string, length - 1);
  work.bytes[at + length - 1] = last;
  work.end = at + room;
  work.rooms[slot] = TIP | (at + room);
  return at << 12 | length;
}

// The span of slot, just filled with (prefix, suffix): the prefix's string
// grows in place when it ends its room's bytes in use and the room has a
// byte left, else it is copied.
uint32_t cache_string(ExpandWork& work, uint16_t slot, uint16_t prefix, uint8_t suffix) {
  if (prefix == LZW_NO_PREFIX) return copy_string(work, slot, work.bytes, 1, suffix);
  const uint32_t span = work.spans[prefix];
  const uint32_t length = span & SPAN_LENGTH;
  const uint32_t at = span >> 12;
  // A string and one byte more stay below the stack's bound.
  if (length == 0 || length + 2 >= LZW_STACK_SIZE) return 0;
  const uint32_t room = work.rooms[prefix];
  if ((room & TIP) != 0 && at + length < (room & ~TIP)) {
    work.bytes[at + length] = suffix;
    work.rooms[prefix] = room & ~TIP;
    work.rooms[slot] = room;
    return at << 12 | (length + 1);
  }
  return copy_string(work, slot, work.bytes + at, length + 1, suffix);
}

// The table's step behind a code whose string is out: the previous string
// and the fresh first byte make the next string.
void learn(ExpandWork& work, uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  if (x.budget != 0) {
    const uint16_t slot = slots_insert(x.previous, x.first_byte);
    work.spans[slot] = cache_string(work, slot, x.previous, x.first_byte);
    --x.budget;
  }
  x.previous = code;
}

// A code by the stack, exactly as lzw_decode_next takes it; false when the
// expansion ends (a stack overflow, or a failed write).
bool put_by_stack(ExpandWork& work, FileChannel* output, uint16_t code) {
  if (!lzw_stack_string(code)) return false;
  learn(work, code);
  LzwExpansion& x = lzw_expansion;
  while (x.stack_count != 0) {
    if (channel_put(output, x.stack[--x.stack_count]) != 0) return false;
  }
  return true;
}

// A cached string into the output buffer, as much at a time as the room
// left takes, the buffer written out by channel_put between. When a write
// fails, the stack is left as the plain loop leaves it: the bytes after the
// one that failed, last byte at the bottom.
bool put_string(FileChannel* output, const uint8_t* string, uint16_t length) {
  uint16_t done = 0;
  for (;;) {
    const auto room = static_cast<uint16_t>(output->limit - output->position);
    const uint16_t part = length - done < room ? static_cast<uint16_t>(length - done) : room;
    std::memcpy(near(output->buffer_segment, output->position), string + done, part);
    output->position = static_cast<uint16_t>(output->position + part);
    output->count = static_cast<uint16_t>(output->count + part);
    done = static_cast<uint16_t>(done + part);
    if (done == length) return true;
    if (channel_put(output, string[done++]) != 0) {
      leave_on_stack(string, length, static_cast<uint16_t>(length - done));
      return false;
    }
  }
}

// One code: its string by the cache when it is held, else by the stack.
bool put_one(ExpandWork& work, FileChannel* output, uint16_t code) {
  const uint32_t span = work.spans[code];
  if (span == 0) return put_by_stack(work, output, code);
  const uint8_t* const string = work.bytes + (span >> 12);
  lzw_expansion.first_byte = string[0];
  learn(work, code);
  return put_string(output, string, static_cast<uint16_t>(span & SPAN_LENGTH));
}

// Pairs of codes with the table full, for as long as both are cached and
// short, there are three bytes and no half-byte to read, and room for two
// short copies. A pair that can't go so is left unread.
void put_pairs(ExpandWork& work, FileChannel* input, FileChannel* output) {
  const uint8_t* const in_start = near(input->buffer_segment, input->position);
  const uint8_t* const in_end = in_start + (input->limit - input->position);
  uint8_t* const out_start = near(output->buffer_segment, output->position);
  uint8_t* const out_end = out_start + (output->limit - output->position);
  const uint8_t* in = in_start;
  uint8_t* out = out_start;
  for (;;) {
    // Pairs that surely fit both buffers, checked once for all of them.
    // A pair's three bytes are read as four.
    const size_t in_pairs = in_end - in >= 4 ? static_cast<size_t>(in_end - in - 1) / 3 : 0;
    const size_t out_pairs = static_cast<size_t>(out_end - out) / (2 * SHORT);
    const size_t pairs = in_pairs < out_pairs ? in_pairs : out_pairs;
    if (pairs == 0 || copy_short_pairs(in, out, pairs, work) != pairs) break;
  }
  if (in == in_start) return;
  input->position = static_cast<uint16_t>(input->position + (in - in_start));
  output->position = static_cast<uint16_t>(output->position + (out - out_start));
  output->count = static_cast<uint16_t>(output->count + (out - out_start));
  // The table's step stands at the last pair's second code.
  const uint16_t last = pair_second_code(in - 3);
  lzw_expansion.previous = last;
  lzw_expansion.first_byte = work.bytes[work.spans[last] >> 12];
}

// Whether every slot's string is cached, so that with the table full each
// code is a plain copy, and the strings are short enough on the whole for
// the helpers' decoding to pay: where they are long (runs, as in zeros at
// 3,841 bytes a code) the time goes in copying, and the rings' copy would
// only add to it.
bool worth_overlapping(const ExpandWork& work) {
  uint32_t lengths = 0;
  for (const uint32_t span : work.spans) {
    if (span == 0) return false;
    lengths += span & SPAN_LENGTH;
  }
  return lengths <= OVERLAPPED_STRINGS * LZW_TABLE_SIZE;
}

// The cache of a table just started: the 256 single bytes.
void start_cache(ExpandWork& work) {
  std::memset(work.spans, 0, sizeof work.spans);
  work.end = 0;
  for (uint16_t byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<uint16_t>(lzw_lookup(LZW_NO_PREFIX, static_cast<uint8_t>(byte)));
    work.spans[code] = cache_string(work, code, LZW_NO_PREFIX, static_cast<uint8_t>(byte));
  }
}

}  // namespace

void leave_on_stack(const uint8_t* string, uint16_t length, uint16_t left) {
  LzwExpansion& x = lzw_expansion;
  x.stack_count = left;
  for (uint16_t k = 0; k < left; ++k) x.stack[k] = string[length - 1 - k];
}

// The same for the other loops; the loop below keeps its own inlined.
bool put_cached(ExpandWork& work, FileChannel* output, uint16_t code) {
  return put_one(work, output, code);
}

// lzw_expand's loop, after its start: the first code by the codec's own
// step, the rest by the cache; once the table is full, every string cached
// and enough of the stream left, on several threads.
void expand_stream(ExpandWork& work, ExpandPipeline& pipeline, FileChannel* input,
                   FileChannel* output) {
  start_cache(work);
  slots_start();
  const int16_t first = lzw_decode_next(input);
  if (first < 0 || channel_put(output, static_cast<uint8_t>(first)) != 0) return;
  bool table_was_filling = true;
  for (;;) {
    if (lzw_expansion.budget == 0 && lzw_read_pending == LZW_NO_HALF_BYTE) {
      if (table_was_filling) {
        table_was_filling = false;
        if (input->remaining >= pipeline.long_stream() && worth_overlapping(work) &&
            pipeline.start(work)) {
          expand_overlapped(work, pipeline, input, output);
          return;
        }
      }
      put_pairs(work, input, output);
    }
    const int16_t code = lzw_read_code(input);
    if (code < 0 || !put_one(work, output, static_cast<uint16_t>(code))) return;
  }
}

}  // namespace fastcodec
