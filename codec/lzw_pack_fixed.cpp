// LZW compression once the table is full: no insertion is left, so a byte
// either extends the current string or ends it and only its code goes out.
// The codes gather in local arrays and go out three bytes per pair.
//
// With the rows lent, a find is two loads, and the strings that start at any
// one place are the same whatever came before that place. So a round of the
// input is cut into lanes parsed side by side, each from a fresh string at
// its start, with no branch the data decides: the loads of one lane wait on
// each other, not on the other lanes'. Each lane but the last is then parsed
// on into the next one until one of its strings starts where a string of the
// next lane starts: from there the two parses are the same, and the next
// lane's codes follow. Without the rows, the index finds each pair, and a
// hit or a miss stays a branch (choosing by masks measured slower there).
#include <cstddef>

#include "codec/lzw_codes.h"
#include "codec/lzw_index.h"
#include "codec/lzw_pack_step.h"

namespace {

constexpr uint16_t CHUNK = 512;  // codes gathered before they go out

// The gathered codes as the code writer would put them, byte by byte; at
// most CHUNK of them, each the low 12 bits of its word (a lane's mark above
// them is dropped). A code that completes a half byte goes first, then two
// codes at a time are three whole bytes.
void put_chunk(FileChannel* output, const uint16_t* codes, uint16_t count) {
  uint8_t bytes[CHUNK * 3 / 2 + 1];
  uint8_t* out = bytes;
  const uint16_t* code = codes;
  const uint16_t* const end = codes + count;
  uint16_t pending = lzw_write_pending;
  if (code != end && pending != LZW_NO_HALF_BYTE) {
    const uint16_t first = *code++;
    *out++ = static_cast<uint8_t>((pending << 4) | ((first >> 8) & 0x0F));
    *out++ = static_cast<uint8_t>(first);
    pending = LZW_NO_HALF_BYTE;
  }
  for (; end - code >= 2; code += 2, out += 3) {
    const uint16_t first = code[0];
    const uint16_t second = code[1];
    out[0] = static_cast<uint8_t>(first >> 4);
    out[1] = static_cast<uint8_t>((first << 4) | ((second >> 8) & 0x0F));
    out[2] = static_cast<uint8_t>(second);
  }
  if (code != end) {
    const uint16_t last = *code;
    *out++ = static_cast<uint8_t>(last >> 4);
    pending = last & 0x0F;
  }
  const auto size = static_cast<uint16_t>(out - bytes);
  lzw_write_pending = pending;
  // What fits the room left at once; the rest by channel_put, which writes
  // the buffer out as the code writer's bytes would.
  const uint16_t at = output->position;
  const auto room = static_cast<uint16_t>(output->limit - at);
  const uint16_t direct = size < room ? size : room;
  far_write_bytes(output->buffer_segment, at, bytes, direct);
  output->position = static_cast<uint16_t>(at + direct);
  output->count = static_cast<uint16_t>(output->count + direct);
  for (uint16_t k = direct; k < size; ++k) channel_put(output, bytes[k]);
}

void put_codes(FileChannel* output, const uint16_t* codes, uint16_t count) {
  for (uint16_t done = 0; done < count; done = static_cast<uint16_t>(done + CHUNK)) {
    const auto left = static_cast<uint16_t>(count - done);
    put_chunk(output, codes + done, left < CHUNK ? left : CHUNK);
  }
}

constexpr uint16_t LANES = 16;
constexpr uint16_t GROUP = 8;           // lanes parsed in one loop
constexpr uint16_t LANE = 1024;         // bytes of a lane in a round
constexpr uint16_t SHORTEST_LANE = 32;  // shorter ones go as one lane
static_assert(LANES % GROUP == 0, "the lanes go a group at a time");

constexpr uint32_t ROW_OF = LZW_ROW_OF;
constexpr uint32_t LENGTHS = LZW_ROW_LENGTHS;
constexpr uint32_t ENDS = LZW_ROW_ENDS;
constexpr uint16_t CODE = LZW_TABLE_SIZE - 1;  // a code without the mark

// A lane's parse: its string in progress, perhaps marked with ENDS, and the
// codes it ended, each perhaps marked (the code writer drops the mark).
struct Lane {
  uint32_t current;
  uint32_t count;
  uint16_t codes[2 * LANE];
};

// A round: each lane's bytes in its own row, so that a lane's byte is at a
// fixed distance from the others', and the lanes.
struct Round {
  uint8_t bytes[LANES][LANE];
  Lane lanes[LANES];
};

// Each slot's string length, from the lengths of its prefixes; every word of
// the lengths is written.
void fill_lengths(uint16_t* lengths) {
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) lengths[slot] = 0;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    if (!lzw_table[slot].used || lengths[slot] != 0) continue;
    // Up the prefixes to a known length or a single byte, then down again.
    uint16_t steps = 0, code = slot;
    while (lengths[code] == 0 && lzw_table[code].prefix < LZW_TABLE_SIZE && steps < LZW_TABLE_SIZE) {
      code = lzw_table[code].prefix;
      ++steps;
    }
    auto length = static_cast<uint16_t>((lengths[code] != 0 ? lengths[code] : 1) + steps);
    for (code = slot; steps-- != 0; code = lzw_table[code].prefix) lengths[code] = length--;
    if (lengths[code] == 0) lengths[code] = 1;
  }
}

// Fills the rows from the full table: each pair as the chain walk finds it,
// every other word the mark and the byte's own code.
void fill_rows(uint16_t* rows) {
  uint16_t* const row_of = rows + ROW_OF;
  for (uint32_t code = 0; code < 2u * LZW_TABLE_SIZE; ++code) row_of[code] = 0;
  for (uint32_t byte = 0; byte < 256; ++byte)
    rows[byte] = static_cast<uint16_t>(ENDS | lzw_lookup(LZW_NO_PREFIX, static_cast<uint8_t>(byte)));
  uint16_t next_row = 1;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    const LzwEntry& entry = lzw_table[slot];
    if (!entry.used || entry.prefix >= LZW_TABLE_SIZE) continue;  // a single byte, or no code
    uint16_t& row = row_of[entry.prefix];
    if (row == 0) {
      row = next_row++;
      for (uint32_t byte = 0; byte < 256; ++byte) rows[row * 256u + byte] = rows[byte];
    }
    rows[row * 256u + entry.suffix] = static_cast<uint16_t>(lzw_lookup(entry.prefix, entry.suffix));
  }
  for (uint32_t code = 0; code < LZW_TABLE_SIZE; ++code) row_of[ENDS + code] = row_of[code];
  fill_lengths(rows + LENGTHS);
  lzw_rows_ready = 1;
}

// One byte by the rows, with a branch; true when it ends the string.
inline bool step(const uint16_t* rows, Lane& lane, uint8_t byte) {
  const uint16_t next = lzw_row_find(rows, lane.current, byte);
  const bool ends = (next & ENDS) != 0;
  if (ends) lane.codes[lane.count++] = static_cast<uint16_t>(lane.current);
  lane.current = next;
  return ends;
}

// The lanes of a group from their second byte to their length, with no
// branch: each lane's string is stored as a code whether or not the byte
// ends it, and counted only when it does. The strings and counts stay in
// registers.
inline void parse_group(const uint16_t* rows, const uint8_t (*bytes)[LANE], Lane* lanes,
                        uint16_t length) {
  size_t current[GROUP], count[GROUP];
  for (uint16_t k = 0; k < GROUP; ++k) {
    current[k] = lanes[k].current;
    count[k] = lanes[k].count;
  }
  for (size_t i = 1; i < length; ++i) {
#pragma GCC unroll 16
    for (uint16_t k = 0; k < GROUP; ++k) {
      const size_t row = rows[size_t(ROW_OF) + current[k]];
      const size_t next = rows[row << 8 | bytes[k][i]];
      lanes[k].codes[count[k]] = static_cast<uint16_t>(current[k]);
      count[k] += next / ENDS;
      current[k] = next;
    }
  }
  for (uint16_t k = 0; k < GROUP; ++k) {
    lanes[k].current = static_cast<uint32_t>(current[k]);
    lanes[k].count = static_cast<uint32_t>(count[k]);
  }
}

// Parses a lane on into the bytes of the next lane. Gives the index of the
// next lane's first code to keep once a string of this lane starts where one
// of the next starts, or -1 when the next lane's bytes end first.
int16_t join(const uint16_t* rows, Lane& lane, const Lane& next, const uint8_t* bytes,
             uint16_t length) {
  const uint16_t* const lengths = rows + LENGTHS;
  uint32_t kept = 0, start = 0;  // the next lane's string kept-th starts at start
  for (uint32_t at = 0; at != length; ++at) {
    if (!step(rows, lane, bytes[at])) continue;
    while (kept < next.count && start < at) start += lengths[next.codes[kept++] & CODE];
    if (start == at) return static_cast<int16_t>(kept);
  }
  return -1;
}

// One round of LANES lanes of length bytes (at most LANE) from at, the
// current code given. Gives the place where the parse stopped, the round's
// end unless a lane could not be joined to the next, and leaves the string
// in progress there in current.
uint16_t round(FileChannel* output, const uint16_t* rows, uint16_t segment, uint16_t at,
               uint16_t length, uint16_t& current) {
  Round work;
  Lane* const lanes = work.lanes;
  for (uint16_t j = 0; j < LANES; ++j)
    far_read_bytes(segment, static_cast<uint16_t>(at + j * length), work.bytes[j], length);
  lanes[0].current = current;
  lanes[0].count = 0;
  step(rows, lanes[0], work.bytes[0][0]);
  for (uint16_t j = 1; j < LANES; ++j) {
    lanes[j].current = rows[work.bytes[j][0]];  // row 0: the byte's own code, marked
    lanes[j].count = 0;
  }
  for (uint16_t g = 0; g < LANES; g = static_cast<uint16_t>(g + GROUP))
    parse_group(rows, work.bytes + g, lanes + g, length);
  uint16_t keep = 0;  // the first code of this lane to go out
  for (uint16_t j = 0; j + 1 < LANES; ++j) {
    const int16_t next = join(rows, lanes[j], lanes[j + 1], work.bytes[j + 1], length);
    put_codes(output, lanes[j].codes + keep, static_cast<uint16_t>(lanes[j].count - keep));
    if (next < 0) {
      current = static_cast<uint16_t>(lanes[j].current & CODE);
      return static_cast<uint16_t>(at + (j + 2) * length);
    }
    keep = static_cast<uint16_t>(next);
  }
  const Lane& last = lanes[LANES - 1];
  put_codes(output, last.codes + keep, static_cast<uint16_t>(last.count - keep));
  current = static_cast<uint16_t>(last.current & CODE);
  return static_cast<uint16_t>(at + LANES * length);
}

// The bytes from at to end by the rows: rounds while they have lanes long
// enough, then one lane alone.
uint16_t pack_by_rows(FileChannel* output, uint16_t segment, uint16_t at, uint16_t end,
                      uint16_t current) {
  const uint16_t* const rows = lzw_rows;
  if (lzw_rows_ready == 0) fill_rows(lzw_rows);
  for (;;) {
    const auto length = static_cast<uint16_t>((end - at) / LANES);
    if (length < SHORTEST_LANE) break;
    at = round(output, rows, segment, at, length < LANE ? length : LANE, current);
  }
  Lane lane;
  lane.current = current;
  lane.count = 0;
  while (at != end) {
    step(rows, lane, far_read8(segment, at));
    ++at;
    if (lane.count == LANE) {
      put_codes(output, lane.codes, static_cast<uint16_t>(lane.count));
      lane.count = 0;
    }
  }
  put_codes(output, lane.codes, static_cast<uint16_t>(lane.count));
  return static_cast<uint16_t>(lane.current & CODE);
}

}  // namespace

uint16_t lzw_pack_fixed(FileChannel* output, uint16_t segment, uint16_t at, uint16_t end,
                        uint16_t current) {
  if (lzw_rows != nullptr) return pack_by_rows(output, segment, at, end, current);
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
