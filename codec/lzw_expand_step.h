// Inside the codec: the expansion's step, split so that the common case, a
// byte still on the stack, is inline in every loop that expands.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

// Reads the next code and stacks its string; returns the string's first
// byte, popped, or -1 at the end of the stream or after an internal error.
int16_t lzw_decode_code(FileChannel* input);
// Pushes one byte; false when the stack is full and the overflow reported.
bool lzw_expand_push(uint8_t byte);

// Stacks the string of a code (not the stream's first) and takes the table's
// step behind it; false after a stack overflow.
bool lzw_stack_code(uint16_t code);
// The rest of lzw_expand, after the first code, by the lent string cache.
void lzw_expand_cached(FileChannel* input, FileChannel* output);

inline int16_t lzw_decode_byte(FileChannel* input) {
  LzwExpansion& x = lzw_expansion;
  if (x.stack_count != 0) return x.stack[--x.stack_count];
  return lzw_decode_code(input);
}
