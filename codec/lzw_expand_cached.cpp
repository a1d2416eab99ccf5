// LZW expansion through the lent string cache. Once the table is full, two
// codes at a time come straight out of the input buffer's three bytes and
// their strings are copied into the output buffer, with both positions in
// locals. Every other code, one that is not cached, and a string that does
// not fit the room left go one at a time, by the cache or by the stack and
// channel_put, exactly as lzw_expand does.
#include "codec/lzw_codes.h"
#include "codec/lzw_expand_step.h"
#include "codec/lzw_index.h"

namespace {

// A short string is copied as LZW_STRING_SLACK bytes: the cache keeps that
// many readable behind every string, and the room is checked for them, so no
// byte goes past the output's limit; the ones beyond the string are
// overwritten by the next string or never written out.
constexpr uint16_t SHORT = LZW_STRING_SLACK;

// One code: its string by the cache when it is held and fits the room left,
// else by the stack; and the table's step behind it. False when the
// expansion stops.
bool put_one(FileChannel* output, uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  const uint32_t span = lzw_string_spans[code];
  const auto length = static_cast<uint16_t>(span & LZW_SPAN_LENGTH);
  if (span == 0 || length > output->limit - output->position) {
    if (!lzw_stack_code(code)) return false;
    while (x.stack_count != 0) channel_put(output, x.stack[--x.stack_count]);
    return true;
  }
  const uint8_t* const string = lzw_string_bytes + (span >> 12);
  far_write_bytes(output->buffer_segment, output->position, string, length);
  output->position = static_cast<uint16_t>(output->position + length);
  output->count = static_cast<uint16_t>(output->count + length);
  x.first_byte = string[0];
  if (x.budget != 0) {
    lzw_insert(x.previous, x.first_byte);
    --x.budget;
  }
  x.previous = code;
  return true;
}

// Pairs of codes with the table full, for as long as both are cached and
// short, there are three bytes and no half-byte to read, and room for two
// short copies. A pair that can't go so is left unread.
void put_pairs(FileChannel* input, FileChannel* output) {
  const uint8_t* const bytes = lzw_string_bytes;
  const uint32_t* const spans = lzw_string_spans;
  const uint16_t in_segment = input->buffer_segment;
  const uint16_t out_segment = output->buffer_segment;
  const uint16_t in_start = input->position;
  const uint16_t out_start = output->position;
  uint16_t in_at = in_start;
  uint16_t out_at = out_start;
  for (;;) {
    // Pairs that surely fit both buffers, checked once for all of them.
    const auto in_pairs = static_cast<uint16_t>((input->limit - in_at) / 3);
    const auto out_pairs = static_cast<uint16_t>((output->limit - out_at) / (2 * SHORT));
    uint16_t pairs = in_pairs < out_pairs ? in_pairs : out_pairs;
    if (pairs == 0) break;
    for (; pairs != 0; --pairs) {
      const uint8_t high = far_read8(in_segment, in_at);
      const uint8_t middle = far_read8(in_segment, static_cast<uint16_t>(in_at + 1));
      const uint8_t low = far_read8(in_segment, static_cast<uint16_t>(in_at + 2));
      const uint32_t first = spans[high << 4 | middle >> 4];
      const uint32_t second = spans[(middle & 0x0F) << 8 | low];
      const uint32_t first_length = first & LZW_SPAN_LENGTH;
      const uint32_t second_length = second & LZW_SPAN_LENGTH;
      if (first_length - 1 >= SHORT || second_length - 1 >= SHORT) break;  // 0 is not cached
      in_at = static_cast<uint16_t>(in_at + 3);
      far_write_bytes(out_segment, out_at, bytes + (first >> 12), SHORT);
      out_at = static_cast<uint16_t>(out_at + first_length);
      far_write_bytes(out_segment, out_at, bytes + (second >> 12), SHORT);
      out_at = static_cast<uint16_t>(out_at + second_length);
    }
    if (pairs != 0) break;  // a pair that can't go so
  }
  if (in_at == in_start) return;
  input->position = in_at;
  output->position = out_at;
  output->count = static_cast<uint16_t>(output->count + (out_at - out_start));
  // The table's step stands at the last pair's second code.
  const auto middle = far_read8(in_segment, static_cast<uint16_t>(in_at - 2));
  const auto last = static_cast<uint16_t>((middle & 0x0F) << 8 |
                                          far_read8(in_segment, static_cast<uint16_t>(in_at - 1)));
  lzw_expansion.previous = last;
  lzw_expansion.first_byte = bytes[spans[last] >> 12];
}

}  // namespace

void lzw_expand_cached(FileChannel* input, FileChannel* output) {
  for (;;) {
    if (lzw_expansion.budget == 0 && lzw_read_pending == LZW_NO_HALF_BYTE) put_pairs(input, output);
    const int16_t code = lzw_get_code(input);
    if (code < 0 || !put_one(output, static_cast<uint16_t>(code))) return;
  }
}
