// The code stream's reader and writer, and the half-bytes between codes.
#include "codec/lzw_codes.h"

uint16_t lzw_read_pending = LZW_NO_HALF_BYTE;
uint16_t lzw_write_pending = LZW_NO_HALF_BYTE;

int16_t lzw_read_code(FileChannel* input) {
  return lzw_get_code(input);
}

void lzw_write_code(FileChannel* output, uint16_t code) {
  lzw_put_code(output, code);
}

void lzw_flush_codes(FileChannel* output) {
  if (lzw_write_pending == LZW_NO_HALF_BYTE) return;
  channel_put(output, static_cast<uint8_t>(lzw_write_pending << 4));
  lzw_write_pending = LZW_NO_HALF_BYTE;
}
