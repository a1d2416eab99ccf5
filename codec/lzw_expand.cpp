// LZW expansion: reads codes, rebuilds the string table one step behind the
// compression, and hands out each code's string byte by byte off a stack.
#include "codec/lzw.h"
#include "codec/packed.h"

LzwExpansion lzw_expansion;
LzwStreamLoops lzw_stream_loops;

namespace {

constexpr const char* STACK_OVERFLOW = "Compression stack overflow\\n";

}  // namespace

void lzw_expand_start() {
  packed_clear_error();
  lzw_expansion.stack_count = 0;
  lzw_table_init();
  lzw_expansion.budget = LZW_FREE_SLOTS;
  lzw_expansion.first_code = 1;
}

void lzw_expand(FileChannel* input, FileChannel* output) {
  lzw_expand_start();
  if (lzw_stream_loops.expand != nullptr) {
    lzw_stream_loops.expand(input, output);
    return;
  }
  for (;;) {
    const int16_t byte = lzw_decode_next(input);
    if (byte < 0) return;
    if (channel_put(output, static_cast<uint8_t>(byte)) != 0) return;  // the output failed
  }
}

int16_t lzw_decode_next(FileChannel* input) {
  LzwExpansion& x = lzw_expansion;
  if (x.stack_count != 0) return x.stack[--x.stack_count];  // the string goes on
  if (packed_last_error.raised) return -1;  // a loop in the table ended the stream
  if (x.first_code) {
    // The first code stands alone: a valid stream starts with a single byte.
    x.first_code = 0;
    const int16_t code = lzw_read_code(input);
    if (code < 0) return -1;
    x.previous = static_cast<uint16_t>(code);
    x.first_byte = lzw_table[code].suffix;
    return x.first_byte;
  }
  const int16_t code = lzw_read_code(input);
  if (code < 0) return -1;
  if (!lzw_stack_string(static_cast<uint16_t>(code))) return -1;
  // The table's step, one code behind the compression: the previous string
  // and this one's first byte.
  if (x.budget != 0) {
    lzw_insert(x.previous, x.first_byte);
    --x.budget;
  }
  x.previous = static_cast<uint16_t>(code);
  return x.stack[--x.stack_count];
}

bool lzw_stack_string(uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  uint16_t walk = code;
  if (!lzw_table[walk].used) {
    // Not yet in the table: the previous string followed by its first byte.
    lzw_push(x.first_byte);
    walk = x.previous;
  }
  while (lzw_table[walk].prefix != LZW_NO_PREFIX) {
    lzw_push(lzw_table[walk].suffix);
    if (packed_last_error.raised) return false;
    walk = lzw_table[walk].prefix;
  }
  x.first_byte = lzw_table[walk].suffix;
  lzw_push(x.first_byte);
  return !packed_last_error.raised;
}

void lzw_push(uint8_t byte) {
  LzwExpansion& x = lzw_expansion;
  x.stack[x.stack_count++] = byte;
  if (x.stack_count < LZW_STACK_SIZE) return;
  // Only the prefixes of a damaged stream can loop: the string is dropped,
  // and the expansion ends with the report.
  packed_internal_error(1, STACK_OVERFLOW, 0);
  x.stack_count = 0;
}
