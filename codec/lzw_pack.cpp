// LZW compression: extends the current string while the table holds it, and
// writes its code when the next byte falls off the table's strings.
#include "codec/lzw_codes.h"
#include "codec/lzw_index.h"
#include "codec/lzw_pack_step.h"
#include "codec/packed.h"

LzwCompression lzw_compression;

namespace {

// A miss: the current string's code goes out, the table may take the pair,
// and the byte starts the next string. Returns that string's code.
inline uint16_t end_string(FileChannel* output, uint16_t current, uint8_t byte) {
  LzwCompression& z = lzw_compression;
  lzw_put_code(output, current);
  if (z.budget != 0) {
    lzw_insert(current, byte);
    --z.budget;
  }
  return static_cast<uint16_t>(lzw_find(LZW_NO_PREFIX, byte));
}

inline void encode_byte(FileChannel* output, uint8_t byte) {
  LzwCompression& z = lzw_compression;
  if (z.first_byte) {
    z.first_byte = 0;
    z.current = static_cast<uint16_t>(lzw_find(LZW_NO_PREFIX, byte));
    return;
  }
  int16_t code = lzw_find(z.current, byte);
  z.current = code >= 0 ? static_cast<uint16_t>(code) : end_string(output, z.current, byte);
}

// Packs the bytes of the input buffer from at to end, with the current code
// kept in a register; the lent index, when there is one, finds each pair, and
// once the table is full its own loop takes the bytes.
inline uint16_t pack_run(FileChannel* output, uint16_t segment, uint16_t at, uint16_t end,
                         uint16_t current) {
  const uint32_t* const cells = lzw_index;
  const bool indexed = cells != nullptr && lzw_index_incomplete == 0;
  if (lzw_compression.budget == 0 && (indexed || lzw_rows != nullptr))
    return lzw_pack_fixed(output, segment, at, end, current);
  if (cells != nullptr && lzw_index_incomplete == 0) {
    while (at != end) {
      const uint8_t byte = far_read8(segment, at++);
      const int16_t code = lzw_index_find(cells, current, byte);
      current = code >= 0 ? static_cast<uint16_t>(code) : end_string(output, current, byte);
    }
    return current;
  }
  while (at != end) {
    const uint8_t byte = far_read8(segment, at++);
    const int16_t code = lzw_lookup(current, byte);
    current = code >= 0 ? static_cast<uint16_t>(code) : end_string(output, current, byte);
  }
  return current;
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

// The same steps as channel_get and encode_byte, a buffer-full at a time.
void lzw_pack(FileChannel* input, FileChannel* output) {
  lzw_pack_start();
  const int16_t first = channel_get(input);
  if (first >= 0) {
    encode_byte(output, static_cast<uint8_t>(first));
    do {
      const uint16_t end = input->limit;
      lzw_compression.current =
          pack_run(output, input->buffer_segment, input->position, end, lzw_compression.current);
      input->position = end;
    } while (channel_fill(input) == 0);
  }
  lzw_finish(output);
}
