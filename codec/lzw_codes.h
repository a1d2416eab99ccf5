// Inside the codec: the code reader and writer, inline for the hot loops.
// Two 12-bit codes take three bytes, most significant bits first; an odd
// last code takes two bytes, the second with 0 in its low half.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

inline int16_t lzw_get_code(FileChannel* input) {
  if (lzw_read_pending == LZW_NO_HALF_BYTE) {
    const int16_t high = channel_get(input);
    if (high < 0) return -1;
    const int16_t low = channel_get(input);
    if (low < 0) return -1;  // a code without its second byte is dropped
    lzw_read_pending = static_cast<uint16_t>(low & 0x0F);
    return static_cast<int16_t>((high << 4) | (low >> 4));
  }
  const int16_t low = channel_get(input);
  if (low < 0) return -1;
  const auto code = static_cast<int16_t>((lzw_read_pending << 8) | low);
  lzw_read_pending = LZW_NO_HALF_BYTE;
  return code;
}

inline void lzw_put_code(FileChannel* output, uint16_t code) {
  if (lzw_write_pending == LZW_NO_HALF_BYTE) {
    channel_put(output, static_cast<uint8_t>(code >> 4));
    lzw_write_pending = code & 0x0F;
    return;
  }
  channel_put(output, static_cast<uint8_t>((lzw_write_pending << 4) | ((code >> 8) & 0x0F)));
  channel_put(output, static_cast<uint8_t>(code));
  lzw_write_pending = LZW_NO_HALF_BYTE;
}
