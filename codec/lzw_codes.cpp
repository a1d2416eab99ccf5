// The code stream's reader and writer: two 12-bit codes in three bytes, the
// half-byte between them kept pending (codec/packed.h).
#include "codec/lzw.h"

uint16_t lzw_read_pending = LZW_NO_HALF_BYTE;
uint16_t lzw_write_pending = LZW_NO_HALF_BYTE;

int16_t lzw_read_code(FileChannel* input) {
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

void lzw_write_code(FileChannel* output, uint16_t code) {
  if (lzw_write_pending == LZW_NO_HALF_BYTE) {
    channel_put(output, static_cast<uint8_t>(code >> 4));
    lzw_write_pending = code & 0x0F;
    return;
  }
  channel_put(output, static_cast<uint8_t>((lzw_write_pending << 4) | ((code >> 8) & 0x0F)));
  channel_put(output, static_cast<uint8_t>(code));
  lzw_write_pending = LZW_NO_HALF_BYTE;
}

void lzw_flush_codes(FileChannel* output) {
  if (lzw_write_pending == LZW_NO_HALF_BYTE) return;
  channel_put(output, static_cast<uint8_t>(lzw_write_pending << 4));
  lzw_write_pending = LZW_NO_HALF_BYTE;
}
