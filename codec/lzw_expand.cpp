// LZW expansion: reads codes, rebuilds the string table one step behind the
// compression, and hands out each code's string byte by byte off a stack.
#include "codec/lzw_codes.h"
#include "codec/lzw_expand_step.h"
#include "codec/packed.h"

LzwExpansion lzw_expansion;

namespace {

constexpr const char* STACK_OVERFLOW = "Compression stack overflow\\n";

// Pushes the string of code, last byte first, and returns its first byte.
// False when the stack overflowed: the prefixes of a damaged stream loop.
inline bool push_string(uint16_t code, uint8_t* first) {
  while (lzw_table[code].prefix != LZW_NO_PREFIX) {
    if (!lzw_expand_push(lzw_table[code].suffix)) return false;
    code = lzw_table[code].prefix;
  }
  *first = lzw_table[code].suffix;
  return lzw_expand_push(*first);
}

}  // namespace

bool lzw_expand_push(uint8_t byte) {
  LzwExpansion& x = lzw_expansion;
  if (x.stack_count >= LZW_STACK_SIZE) return false;  // never beyond the 4096th byte
  x.stack[x.stack_count++] = byte;
  if (x.stack_count < LZW_STACK_SIZE) return true;
  packed_internal_error(1, STACK_OVERFLOW, 0);
  x.stack_count = 0;  // the string in progress is dropped; the expansion stops
  return false;
}

void lzw_push(uint8_t byte) {
  lzw_expand_push(byte);
}

int16_t lzw_decode_code(FileChannel* input) {
  LzwExpansion& x = lzw_expansion;
  if (packed_last_error.raised) return -1;
  int16_t code = lzw_get_code(input);
  if (code < 0) return -1;
  if (x.first_code) {
    // The first code stands alone: a valid stream starts with a single byte.
    x.first_code = 0;
    x.previous = static_cast<uint16_t>(code);
    x.first_byte = lzw_table[code].suffix;
    return x.first_byte;
  }
  uint16_t start = static_cast<uint16_t>(code);
  if (!lzw_table[start].used) {
    // Not yet in the table: the previous string followed by its first byte.
    if (!lzw_expand_push(x.first_byte)) return -1;
    start = x.previous;
  }
  if (!push_string(start, &x.first_byte)) return -1;
  if (x.budget != 0) {
    lzw_insert(x.previous, x.first_byte);
    --x.budget;
  }
  x.previous = static_cast<uint16_t>(code);
  return x.stack[--x.stack_count];
}

int16_t lzw_decode_next(FileChannel* input) {
  return lzw_decode_byte(input);
}

void lzw_expand_start() {
  packed_clear_error();
  lzw_expansion.stack_count = 0;
  lzw_table_init();
  lzw_expansion.budget = LZW_FREE_SLOTS;
  lzw_expansion.first_code = 1;
}

void lzw_expand(FileChannel* input, FileChannel* output) {
  lzw_expand_start();
  for (;;) {
    int16_t byte = lzw_decode_byte(input);
    if (byte < 0) return;
    channel_put(output, static_cast<uint8_t>(byte));
  }
}
