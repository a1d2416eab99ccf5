// LZW compression: extends the current string while the table holds it, and
// writes its code when the next byte falls off the table's strings.
#include "codec/lzw_codes.h"
#include "codec/lzw_index.h"
#include "codec/packed.h"

LzwCompression lzw_compression;

namespace {

inline void encode_byte(FileChannel* output, uint8_t byte) {
  LzwCompression& z = lzw_compression;
  if (z.first_byte) {
    z.first_byte = 0;
    z.current = static_cast<uint16_t>(lzw_find(LZW_NO_PREFIX, byte));
    return;
  }
  int16_t code = lzw_find(z.current, byte);
  if (code >= 0) {
    z.current = static_cast<uint16_t>(code);
    return;
  }
  lzw_put_code(output, z.current);
  if (z.budget != 0) {
    lzw_insert(z.current, byte);
    --z.budget;
  }
  z.current = static_cast<uint16_t>(lzw_find(LZW_NO_PREFIX, byte));
}

}  // namespace

void lzw_encode_next(FileChannel* output, uint8_t byte) {
  encode_byte(output, byte);
}

void lzw_finish(FileChannel* output) {
  if (lzw_compression.first_byte) return;  // an empty input gives an empty stream
  lzw_write_code(output, lzw_compression.current);
  lzw_flush_codes(output);
}

void lzw_pack_start() {
  packed_clear_error();
  lzw_table_init();
  lzw_compression.budget = LZW_FREE_SLOTS;
  lzw_compression.first_byte = 1;
}

void lzw_pack(FileChannel* input, FileChannel* output) {
  lzw_pack_start();
  for (;;) {
    int16_t byte = channel_get(input);
    if (byte < 0) break;
    encode_byte(output, static_cast<uint8_t>(byte));
  }
  lzw_finish(output);
}
