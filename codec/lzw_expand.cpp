// LZW expansion: reads codes, rebuilds the string table one step behind the
// compression, and hands out each code's string byte by byte off a stack.
#include "codec/lzw_codes.h"
#include "codec/lzw_expand_step.h"
#include "codec/lzw_index.h"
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

// The table's step behind a code whose string is out: the previous string
// and the fresh first byte make the next string.
inline void learn(uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  if (x.budget != 0) {
    lzw_insert(x.previous, x.first_byte);
    --x.budget;
  }
  x.previous = code;
}

}  // namespace

bool lzw_stack_code(uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  uint16_t start = code;
  if (!lzw_table[start].used) {
    // Not yet in the table: the previous string followed by its first byte.
    if (!lzw_expand_push(x.first_byte)) return false;
    start = x.previous;
  }
  if (!push_string(start, &x.first_byte)) return false;
  learn(code);
  return true;
}

namespace {

// Writes the string of code, length bytes by the length table, straight into
// far memory at offset at, from its last byte back to its first. False, with
// nothing counted as written, when the walk does not end after exactly that
// many bytes: a stale length, which only a damaged stream makes.
inline bool write_string(uint16_t segment, uint16_t at, uint16_t code, uint16_t length,
                         uint8_t* first) {
  uint16_t left = length;
  while (lzw_table[code].prefix != LZW_NO_PREFIX) {
    if (--left == 0) return false;
    far_write8(segment, static_cast<uint16_t>(at + left), lzw_table[code].suffix);
    code = lzw_table[code].prefix;
  }
  if (left != 1) return false;
  *first = lzw_table[code].suffix;
  far_write8(segment, at, *first);
  return true;
}

// The string of a code (not the stream's first) put straight into the output
// buffer, with the very bytes and table step the stack gives. False, with
// nothing done, without a lent length table, or when the string does not fit
// the buffer or would overflow the stack: then the stack takes it.
inline bool put_code(FileChannel* output, uint16_t code) {
  LzwExpansion& x = lzw_expansion;
  if (lzw_lengths == nullptr) return false;
  uint16_t start = code;
  uint16_t extra = 0;
  if (!lzw_table[start].used) {
    start = x.previous;
    extra = 1;
  }
  const uint16_t length = lzw_lengths[start];
  const uint16_t total = static_cast<uint16_t>(length + extra);
  const uint16_t at = output->position;
  if (length == 0 || total >= LZW_STACK_SIZE || total > output->limit - at) return false;
  const uint16_t segment = output->buffer_segment;
  uint8_t first = 0;
  if (!write_string(segment, at, start, length, &first)) return false;
  if (extra != 0) far_write8(segment, static_cast<uint16_t>(at + length), x.first_byte);
  x.first_byte = first;
  output->position = static_cast<uint16_t>(at + total);
  output->count = static_cast<uint16_t>(output->count + total);
  learn(code);
  return true;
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
  if (!lzw_stack_code(static_cast<uint16_t>(code))) return -1;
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

// The bytes of lzw_decode_next, a whole string at a time: the first code by
// the step, then, with the string cache lent, the rest by the cache; else
// each string straight into the output buffer when it fits, and through the
// stack and channel_put when it does not.
void lzw_expand(FileChannel* input, FileChannel* output) {
  lzw_expand_start();
  LzwExpansion& x = lzw_expansion;
  const int16_t first = lzw_decode_byte(input);
  if (first < 0) return;
  channel_put(output, static_cast<uint8_t>(first));
  if (lzw_string_spans != nullptr) {
    lzw_expand_cached(input, output);
    return;
  }
  for (;;) {
    const int16_t code = lzw_get_code(input);
    if (code < 0) return;
    if (put_code(output, static_cast<uint16_t>(code))) continue;
    if (!lzw_stack_code(static_cast<uint16_t>(code))) return;
    while (x.stack_count != 0) channel_put(output, x.stack[--x.stack_count]);
  }
}
