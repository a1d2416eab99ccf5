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
#include "codec/lzw_codes.h"
#include "codec/lzw_index.h"
#include "codec/lzw_pack_step.h"

namespace {

constexpr uint16_t CHUNK = 512;  // codes gathered before they go out

// The gathered codes as the code writer would put them, byte by byte; at
// most CHUNK of them, each the low 16 bits of a word. A code that completes a
// half byte goes first, then two codes at a time are three whole bytes.
template <typename Word>
void put_chunk(FileChannel* output, const Word* codes, uint16_t count) {
  uint8_t bytes[CHUNK * 3 / 2 + 1];
  uint8_t* out = bytes;
  const Word* code = codes;
  const Word* const end = codes + count;
  uint16_t pending = lzw_write_pending;
  if (code != end && pending != LZW_NO_HALF_BYTE) {
    const auto first = static_cast<uint16_t>(*code++);
    *out++ = static_cast<uint8_t>((pending << 4) | ((first >> 8) & 0x0F));
    *out++ = static_cast<uint8_t>(first);
    pending = LZW_NO_HALF_BYTE;
  }
  for (; end - code >= 2; code += 2, out += 3) {
    const auto first = static_cast<uint16_t>(code[0]);
    const auto second = static_cast<uint16_t>(code[1]);
    out[0] = static_cast<uint8_t>(first >> 4);
    out[1] = static_cast<uint8_t>((first << 4) | ((second >> 8) & 0x0F));
    out[2] = static_cast<uint8_t>(second);
  }
  if (code != end) {
    const auto last = static_cast<uint16_t>(*code);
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

template <typename Word>
void put_codes(FileChannel* output, const Word* codes, uint16_t count) {
  for (uint16_t done = 0; done < count; done = static_cast<uint16_t>(done + CHUNK)) {
    const auto left = static_cast<uint16_t>(count - done);
    put_chunk(output, codes + done, left < CHUNK ? left : CHUNK);
  }
}

constexpr uint16_t LANES = 16;
constexpr uint16_t LANE = 1024;         // bytes of a lane in a round
constexpr uint16_t SHORTEST_LANE = 32;  // shorter ones go as one lane

// A lane's parse: its string in progress, and each code it ended with the
// place of the byte that ended it, where the next string starts, in one
// word: the place << 16 | the code.
struct Lane {
  uint16_t current;
  uint16_t count;
  uint32_t marks[2 * LANE];
};
inline uint16_t mark_end(uint32_t mark) {
  return static_cast<uint16_t>(mark >> 16);
}

constexpr uint32_t ROW_OF = LZW_ROW_OF;
constexpr uint32_t SINGLES = LZW_ROW_SINGLES;

// Fills the rows from the full table: each pair as the chain walk finds it.
void fill_rows(uint16_t* rows) {
  uint16_t* const row_of = rows + ROW_OF;
  for (uint16_t code = 0; code < LZW_TABLE_SIZE; ++code) row_of[code] = 0;
  for (uint32_t word = 0; word < 256; ++word) rows[word] = LZW_NO_ROW_CODE;
  uint16_t next_row = 1;
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    const LzwEntry& entry = lzw_table[slot];
    if (!entry.used) continue;
    const auto code = static_cast<uint16_t>(lzw_lookup(entry.prefix, entry.suffix));
    if (entry.prefix == LZW_NO_PREFIX) {
      rows[SINGLES + entry.suffix] = code;
      continue;
    }
    if (entry.prefix >= LZW_TABLE_SIZE) continue;  // no code: never the current string
    uint16_t& row = row_of[entry.prefix];
    if (row == 0) {
      row = next_row++;
      for (uint32_t word = 0; word < 256; ++word) rows[row * 256u + word] = LZW_NO_ROW_CODE;
    }
    rows[row * 256u + entry.suffix] = code;
  }
  lzw_rows_ready = 1;
}

// One byte of a lane, at place at, with no branch: the code and the place
// are stored whether or not the byte ends the string, and counted only when
// it does.
inline void lane_step(const uint16_t* rows, uint16_t segment, uint32_t& current, uint32_t& count,
                      Lane& lane, uint16_t at) {
  const uint32_t byte = far_read8(segment, at);
  const uint32_t next = rows[rows[ROW_OF + current] * 256u + byte];
  const uint32_t single = rows[SINGLES + byte];
  const uint32_t miss = next >> 15;
  lane.marks[count] = uint32_t(at) << 16 | current;
  count += miss;
  const uint32_t keep = miss - 1;  // all ones when the string goes on
  current = (next & keep) | (single & ~keep);
}

// One byte by the rows, with a branch; true when it ends the string.
inline bool step(const uint16_t* rows, Lane& lane, uint16_t at, uint8_t byte) {
  const uint16_t next = rows[rows[ROW_OF + lane.current] * 256u + byte];
  if (next != LZW_NO_ROW_CODE) {
    lane.current = next;
    return false;
  }
  lane.marks[lane.count++] = uint32_t(at) << 16 | lane.current;
  lane.current = rows[SINGLES + byte];
  return true;
}

// Parses a lane on from place from, before limit, into the next lane, whose
// strings start at from and at its ends. Gives the index of the next lane's
// first code to keep once a string of this lane starts where one of the
// next starts, or -1 when limit comes first.
int16_t join(const uint16_t* rows, uint16_t segment, Lane& lane, const Lane& next, uint16_t from,
             uint16_t limit) {
  uint16_t k = 0;
  for (uint16_t at = from; at != limit; ++at) {
    if (!step(rows, lane, at, far_read8(segment, at))) continue;
    if (at == from) return 0;
    while (k < next.count && mark_end(next.marks[k]) < at) ++k;
    if (k < next.count && mark_end(next.marks[k]) == at) return static_cast<int16_t>(k + 1);
  }
  return -1;
}

// One round of LANES lanes of length bytes (at most LANE) from at, the
// current code given. Gives the place where the parse stopped, the round's
// end unless a lane could not be joined to the next, and leaves the string
// in progress there in current.
uint16_t round(FileChannel* output, const uint16_t* rows, uint16_t segment, uint16_t at,
               uint16_t length, uint16_t& current) {
  Lane lanes[LANES];
  uint16_t starts[LANES + 1];
  for (uint16_t j = 0; j <= LANES; ++j) starts[j] = static_cast<uint16_t>(at + j * length);
  lanes[0].current = current;
  lanes[0].count = 0;
  step(rows, lanes[0], at, far_read8(segment, at));
  for (uint16_t j = 1; j < LANES; ++j) {
    lanes[j].current = rows[SINGLES + far_read8(segment, starts[j])];
    lanes[j].count = 0;
  }
  // Eight lanes a step, their strings and counts in registers.
  static_assert(LANES % 8 == 0, "the lanes go eight at a time");
  for (uint16_t g = 0; g < LANES; g = static_cast<uint16_t>(g + 8)) {
    Lane* const l = lanes + g;
    const uint16_t* const s = starts + g;
    uint32_t c0 = l[0].current, c1 = l[1].current, c2 = l[2].current, c3 = l[3].current;
    uint32_t c4 = l[4].current, c5 = l[5].current, c6 = l[6].current, c7 = l[7].current;
    uint32_t n0 = l[0].count, n1 = l[1].count, n2 = l[2].count, n3 = l[3].count;
    uint32_t n4 = l[4].count, n5 = l[5].count, n6 = l[6].count, n7 = l[7].count;
    for (uint16_t i = 1; i < length; ++i) {
      lane_step(rows, segment, c0, n0, l[0], static_cast<uint16_t>(s[0] + i));
      lane_step(rows, segment, c1, n1, l[1], static_cast<uint16_t>(s[1] + i));
      lane_step(rows, segment, c2, n2, l[2], static_cast<uint16_t>(s[2] + i));
      lane_step(rows, segment, c3, n3, l[3], static_cast<uint16_t>(s[3] + i));
      lane_step(rows, segment, c4, n4, l[4], static_cast<uint16_t>(s[4] + i));
      lane_step(rows, segment, c5, n5, l[5], static_cast<uint16_t>(s[5] + i));
      lane_step(rows, segment, c6, n6, l[6], static_cast<uint16_t>(s[6] + i));
      lane_step(rows, segment, c7, n7, l[7], static_cast<uint16_t>(s[7] + i));
    }
    const uint32_t cs[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
    const uint32_t ns[8] = {n0, n1, n2, n3, n4, n5, n6, n7};
    for (uint16_t k = 0; k < 8; ++k) {
      l[k].current = static_cast<uint16_t>(cs[k]);
      l[k].count = static_cast<uint16_t>(ns[k]);
    }
  }
  uint16_t keep = 0;  // the first code of this lane to go out
  for (uint16_t j = 0; j + 1 < LANES; ++j) {
    const int16_t next = join(rows, segment, lanes[j], lanes[j + 1], starts[j + 1], starts[j + 2]);
    put_codes(output, lanes[j].marks + keep, static_cast<uint16_t>(lanes[j].count - keep));
    if (next < 0) {
      current = lanes[j].current;
      return starts[j + 2];
    }
    keep = static_cast<uint16_t>(next);
  }
  const Lane& last = lanes[LANES - 1];
  put_codes(output, last.marks + keep, static_cast<uint16_t>(last.count - keep));
  current = last.current;
  return starts[LANES];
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
    step(rows, lane, at, far_read8(segment, at));
    ++at;
    if (lane.count == LANE) {
      put_codes(output, lane.marks, lane.count);
      lane.count = 0;
    }
  }
  put_codes(output, lane.marks, lane.count);
  return lane.current;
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
