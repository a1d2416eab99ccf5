// LZW compression once the table is full, by the lent index: no insertion is
// left, so a byte either extends the current string or ends it and only its
// code goes out. The codes gather in a local array and go out a chunk at a
// time, three bytes per pair. A hit or a miss stays a branch: choosing by
// masks puts every find on the chain of the one before, and measured slower.
#include "codec/lzw_codes.h"
#include "codec/lzw_index.h"
#include "codec/lzw_pack_step.h"

namespace {

constexpr uint16_t CHUNK = 512;  // codes gathered before they go out

// The gathered codes as the code writer would put them, byte by byte.
void put_codes(FileChannel* output, const uint16_t* codes, uint16_t count) {
  uint8_t bytes[CHUNK * 3 / 2 + 1];
  uint16_t size = 0;
  uint16_t pending = lzw_write_pending;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t code = codes[i];
    if (pending == LZW_NO_HALF_BYTE) {
      bytes[size++] = static_cast<uint8_t>(code >> 4);
      pending = code & 0x0F;
    } else {
      bytes[size++] = static_cast<uint8_t>((pending << 4) | ((code >> 8) & 0x0F));
      bytes[size++] = static_cast<uint8_t>(code);
      pending = LZW_NO_HALF_BYTE;
    }
  }
  lzw_write_pending = pending;
  // What fits the room left at once; the rest by channel_put, which writes
  // the buffer out as the code writer's bytes would.
  const uint16_t at = output->position;
  const auto room = static_cast<uint16_t>(output->limit - at);
  const uint16_t direct = size < room ? size : room;
  far_write_bytes(output->buffer_segment, at, bytes, direct);
  output->position = static_cast<uint16_t>(at + direct);
  output->count = static_cast<uint16_t>(output->count + direct);
  for (uint16_t i = direct; i < size; ++i) channel_put(output, bytes[i]);
}

}  // namespace

uint16_t lzw_pack_fixed(FileChannel* output, uint16_t segment, uint16_t at, uint16_t end,
                        uint16_t current) {
  const uint32_t* const cells = lzw_index;
  const uint32_t* const singles = cells + LZW_INDEX_CELLS;
  uint16_t codes[CHUNK];
  uint16_t count = 0;
  while (at != end) {
    const uint8_t byte = far_read8(segment, at++);
    const int16_t code = lzw_index_find(cells, current, byte);
    if (code >= 0) {
      current = static_cast<uint16_t>(code);
      continue;
    }
    codes[count++] = current;
    current = static_cast<uint16_t>(singles[byte]);
    if (count == CHUNK) {
      put_codes(output, codes, count);
      count = 0;
    }
  }
  put_codes(output, codes, count);
  return current;
}
