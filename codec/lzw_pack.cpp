// LZW compression: extends the current string while the table holds it, and
// writes its code when the next byte falls off the table's strings.
#include "codec/lzw.h"
#include "codec/packed.h"

LzwCompression lzw_compression;

void lzw_pack_start() {
  packed_clear_error();
  lzw_table_init();
  lzw_compression.budget = LZW_FREE_SLOTS;
  lzw_compression.first_input = 1;
}

void lzw_pack(FileChannel* input, FileChannel* output) {
  lzw_pack_start();
  if (lzw_stream_loops.pack != nullptr) {
    lzw_stream_loops.pack(input, output);
    return;
  }
  for (;;) {
    const int16_t byte = channel_get(input);
    if (byte < 0) break;
    lzw_encode_next(output, static_cast<uint8_t>(byte));
  }
  lzw_finish(output);
}

void lzw_encode_next(FileChannel* output, uint8_t byte) {
  LzwCompression& z = lzw_compression;
  if (z.first_input) {
    z.first_input = 0;
    z.current = static_cast<uint16_t>(lzw_lookup(LZW_NO_PREFIX, byte));
    return;
  }
  const int16_t code = lzw_lookup(z.current, byte);
  if (code >= 0) {
    z.current = static_cast<uint16_t>(code);
    return;
  }
  lzw_write_code(output, z.current);
  if (z.budget != 0) {
    lzw_insert(z.current, byte);
    --z.budget;
  }
  z.current = static_cast<uint16_t>(lzw_lookup(LZW_NO_PREFIX, byte));
}

void lzw_finish(FileChannel* output) {
  if (lzw_compression.first_input) return;  // an empty input gives an empty stream
  lzw_write_code(output, lzw_compression.current);
  lzw_flush_codes(output);
}
