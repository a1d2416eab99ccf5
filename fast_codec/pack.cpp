// Packing by the rows. While the table grows, one byte at a time: a find is
// two loads, and a miss writes the code, inserts the pair into the table
// and its row. Once the table is full, no insertion is left, and the
// strings that start at any one place are the same whatever came before
// that place; so a round of the input is cut into lanes parsed side by side,
// each from a fresh string at its start, with no branch the data decides:
// the loads of one lane wait on each other, not on the other lanes'. Each
// lane but the last is then parsed on into the next one until one of its
// strings starts where a string of the next lane starts: from there the two
// parses are the same, and the next lane's codes follow. The lanes' groups
// are shared with a helper thread (lane_workers.h) where there is one; a
// buffer-full that is one round is joined, and its codes go out, while the
// helper parses the next. Where strings are too long for the lanes to join,
// one parse follows them along chains of codes that only one string
// extends, comparing eight bytes at a time. The codes gather in arrays and
// go out two at a time as three bytes.
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lane_workers.h"
#include "slots.h"
#include "work.h"

namespace fastcodec {

namespace {

constexpr uint16_t SHORTEST_LANE = 32;  // shorter ones go as one lane
// After a round whose lanes did not join, the parse along chains goes on a
// block at a time until a block's strings are short (under 64 bytes each on
// the average); then the lanes are tried again.
constexpr uint32_t CHAIN_BLOCK = 4096;
constexpr uint32_t SHORT_BLOCK_CODES = CHAIN_BLOCK / 64;
static_assert(std::endian::native == std::endian::little, "codes are stored byte-swapped");

// At most CHUNK codes as the code writer would put them (the low 12 bits of
// each word): a code that completes a half-byte first, then two codes at a
// time as three bytes. They go straight into the output buffer when it has
// room for all; else what fits goes there and the rest by channel_put,
// which writes the buffer out.
void put_chunk(FileChannel* output, const uint16_t* codes, uint16_t count) {
  // Room for the chunk, and for the two bytes past it that a store of four
  // codes may write.
  uint8_t local[CHUNK * 3 / 2 + 1 + 2];
  uint8_t* const at = near(output->buffer_segment, output->position);
  const auto room = static_cast<uint16_t>(output->limit - output->position);
  uint8_t* const bytes = room >= sizeof local ? at : local;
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
#if defined(__SSE2__)
  // Eight codes as twelve bytes: each pair made a << 12 | b by one
  // multiply-add, its three bytes turned high first, the pairs' bytes
  // closed up, and stored as two halves of eight bytes, the last two of
  // each written over next or lying beyond what goes out.
  const __m128i low_bits = _mm_set1_epi16(0x0FFF);
  const __m128i pair_weights = _mm_set1_epi32(0x00011000);  // 4096 for a, 1 for b
  const __m128i first_pair = _mm_set1_epi64x(0xFFFFFF),
                second_pair = _mm_set1_epi64x(0xFFFFFF000000);
  for (; end - code >= 8; code += 8, out += 12) {
    __m128i eight;
    std::memcpy(&eight, code, sizeof eight);
    const __m128i pairs = _mm_madd_epi16(_mm_and_si128(eight, low_bits), pair_weights);
    __m128i turned = _mm_or_si128(_mm_slli_epi16(pairs, 8), _mm_srli_epi16(pairs, 8));
    turned = _mm_shufflehi_epi16(_mm_shufflelo_epi16(turned, 0xB1), 0xB1);
    const __m128i closed = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(turned, 8), first_pair),
                                        _mm_and_si128(_mm_srli_epi64(turned, 16), second_pair));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), closed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(closed, closed));
  }
#endif
  // Four codes as six bytes, stored as eight: the two after them are
  // written over next, or lie beyond what goes out.
  for (; end - code >= 4; code += 4, out += 6) {
    const uint64_t four = uint64_t(code[0] & CODE_MASK) << 52 |
                          uint64_t(code[1] & CODE_MASK) << 40 |
                          uint64_t(code[2] & CODE_MASK) << 28 | uint64_t(code[3] & CODE_MASK) << 16;
    const uint64_t bytes_first = __builtin_bswap64(four);
    std::memcpy(out, &bytes_first, sizeof bytes_first);
  }
  for (; end - code >= 2; code += 2, out += 3) {
    out[0] = static_cast<uint8_t>(code[0] >> 4);
    out[1] = static_cast<uint8_t>((code[0] << 4) | ((code[1] >> 8) & 0x0F));
    out[2] = static_cast<uint8_t>(code[1]);
  }
  if (code != end) {
    *out++ = static_cast<uint8_t>(*code >> 4);
    pending = *code & 0x0F;
  }
  lzw_write_pending = pending;
  const auto size = static_cast<uint16_t>(out - bytes);
  const uint16_t direct = size < room ? size : room;
  if (bytes == local) std::memcpy(at, local, direct);
  output->position = static_cast<uint16_t>(output->position + direct);
  output->count = static_cast<uint16_t>(output->count + direct);
  for (uint16_t k = direct; k < size; ++k) channel_put(output, bytes[k]);
}

void put_codes(FileChannel* output, const uint16_t* codes, uint32_t count) {
  for (uint32_t done = 0; done < count; done += CHUNK) {
    const uint32_t left = count - done;
    put_chunk(output, codes + done, static_cast<uint16_t>(left < CHUNK ? left : CHUNK));
  }
}

// Each high half of a code just entered goes to its shared piece.
void note_code(uint16_t* words, uint16_t code) {
  uint16_t* const at = words + PIECE_AT + uint32_t(code) * 16;
  for (uint16_t high = 0; high < 16; ++high) at[high] = static_cast<uint16_t>(high * PIECE);
}

// The rows of a table just started: row 0 holds each byte's own code,
// marked, and no code has a piece of its own yet.
void start_rows(PackWork& work) {
  uint16_t* const words = work.words;
  for (uint16_t byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<uint16_t>(lzw_lookup(LZW_NO_PREFIX, static_cast<uint8_t>(byte)));
    words[byte] = static_cast<uint16_t>(ENDS | code);
    words[LENGTHS + code] = 1;
    note_code(words, code);
  }
  work.next_piece = SHARED_WORDS;
  work.code_count = 0;
  work.chains_ready = false;
  work.along_chains = false;
  work.next_slot = 0;
}

// Enters the pair the table just stored in slot into the rows: the prefix's
// piece for the byte becomes its own when it was shared.
void note_pair(PackWork& work, uint16_t prefix, uint8_t suffix, uint16_t slot) {
  uint16_t* const words = work.words;
  uint16_t& piece = words[PIECE_AT + (uint32_t(prefix) << 4 | suffix >> 4)];
  if (piece < SHARED_WORDS) {
    const uint16_t own = work.next_piece;
    work.next_piece = static_cast<uint16_t>(own + PIECE);
    std::memcpy(words + own, words + piece, PIECE * sizeof(uint16_t));
    piece = own;
  }
  words[piece + (suffix & 0x0F)] = slot;
  words[LENGTHS + slot] = static_cast<uint16_t>(words[LENGTHS + prefix] + 1);
  note_code(words, slot);
}

void gather(PackWork& work, FileChannel* output, uint16_t code) {
  work.codes[work.code_count++] = code;
  if (work.code_count == CHUNK) {
    put_chunk(output, work.codes, CHUNK);
    work.code_count = 0;
  }
}

// The bytes while the table has room, from at: gives where the room ran out
// or end.
const uint8_t* pack_growing(PackWork& work, FileChannel* output, const uint8_t* at,
                            const uint8_t* end, uint16_t& current) {
  const uint16_t* const words = work.words;
  uint16_t code = current;
  uint16_t& budget = lzw_compression.budget;
  for (; at != end && budget != 0; ++at) {
    const uint16_t next = row_find(words, code, *at);
    if ((next & ENDS) == 0) {
      code = next;
      continue;
    }
    gather(work, output, code);
    note_pair(work, code, *at, slots_insert(code, *at));
    --budget;
    code = static_cast<uint16_t>(next & CODE_MASK);
  }
  put_codes(output, work.codes, work.code_count);
  work.code_count = 0;
  current = code;
  return at;
}

// One byte by the rows, with a branch; true when it ends the string.
inline bool step(const uint16_t* words, Lane& lane, uint8_t byte) {
  const uint16_t next = row_find(words, lane.current, byte);
  const bool ends = (next & ENDS) != 0;
  if (ends) lane.codes[lane.count++] = static_cast<uint16_t>(lane.current);
  lane.current = next;
  return ends;
}

// The lanes of a group from their second byte to their length, with no
// branch: each lane's string is stored as a code whether or not the byte
// ends it, and counted only when it does. The strings and counts stay in
// registers.
inline void parse_lanes(const uint16_t* words, const uint8_t (*bytes)[LANE], Lane* lanes,
                        uint16_t length) {
  size_t current[GROUP], count[GROUP];
  for (uint16_t k = 0; k < GROUP; ++k) {
    current[k] = lanes[k].current;
    count[k] = lanes[k].count;
  }
  for (size_t i = 1; i < length; ++i) {
#pragma GCC unroll 16
    for (uint16_t k = 0; k < GROUP; ++k) {
      const size_t byte = bytes[k][i];
      const size_t piece = words[size_t(PIECE_AT) + ((current[k] & CODE_MASK) << 4 | byte >> 4)];
      const size_t next = words[piece + (byte & 0x0F)];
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
int32_t join(const uint16_t* words, Lane& lane, const Lane& next, const uint8_t* bytes,
             uint16_t length) {
  const uint16_t* const lengths = words + LENGTHS;
  uint32_t kept = 0, start = 0;  // the next lane's string kept-th starts at start
  for (uint32_t at = 0; at != length; ++at) {
    if (!step(words, lane, bytes[at])) continue;
    while (kept < next.count && start < at) start += lengths[next.codes[kept++] & CODE_MASK];
    if (start == at) return static_cast<int32_t>(kept);
  }
  return -1;
}

// The lanes of a joined round whose codes go out: the first count, each
// from its first code kept.
struct Joined {
  const RoundSlot* slot = nullptr;
  uint16_t count = 0;
};

void put_joined(FileChannel* output, Joined& joined) {
  for (uint16_t j = 0; j < joined.count; ++j) {
    const Lane& lane = joined.slot->lanes[j];
    const uint32_t keep = joined.slot->keeps[j];
    put_codes(output, lane.codes + keep, lane.count - keep);
  }
  joined.count = 0;
}

// Copies a round of lanes lanes of length bytes (at most LANE) from at into
// a slot, each lane from a fresh string but the first, which goes on with
// current, and hands its groups out to be parsed. A round that waits for
// the next takes the next slot and leaves the other for those that follow;
// any other round takes the next slot and leaves it next, so that neither
// overwrites a round still waiting nor the copy it may be parsed from.
RoundSlot& start_round(PackWork& work, LaneWorkers& workers, const uint8_t* at, uint16_t lanes_in,
                       uint16_t length, uint16_t current, bool waits) {
  const uint16_t* const words = work.words;
  RoundSlot& slot = work.slots[work.next_slot];
  if (waits) work.next_slot ^= 1;
  Lane* const lanes = slot.lanes;
  for (uint16_t j = 0; j < lanes_in; ++j) std::memcpy(slot.bytes[j], at + j * length, length);
  lanes[0].current = current;
  lanes[0].count = 0;
  step(words, lanes[0], slot.bytes[0][0]);
  for (uint16_t j = 1; j < lanes_in; ++j) {
    lanes[j].current = words[slot.bytes[j][0]];  // row 0: the byte's own code, marked
    lanes[j].count = 0;
  }
  workers.begin(Round{words, slot.bytes, lanes, length, static_cast<uint16_t>(lanes_in / GROUP)});
  return slot;
}

// Joins each lane of the round to the next, as their groups are parsed.
// Gives the lanes whose codes go out: all of them, or those up to one that
// could not be joined to the next; leaves the string in progress after
// them in current.
Joined join_round(const PackWork& work, LaneWorkers& workers, RoundSlot& slot, uint16_t lanes_in,
                  uint16_t length, uint16_t& current) {
  const uint16_t* const words = work.words;
  Lane* const lanes = slot.lanes;
  slot.keeps[0] = 0;
  for (uint16_t j = 0; j + 1 < lanes_in; ++j) {
    workers.ready(static_cast<uint16_t>((j + 1) / GROUP));
    const int32_t next = join(words, lanes[j], lanes[j + 1], slot.bytes[j + 1], length);
    if (next < 0) {
      workers.abandon();
      current = static_cast<uint16_t>(lanes[j].current & CODE_MASK);
      return Joined{&slot, static_cast<uint16_t>(j + 1)};
    }
    slot.keeps[j + 1] = static_cast<uint32_t>(next);
  }
  current = static_cast<uint16_t>(lanes[lanes_in - 1].current & CODE_MASK);
  return Joined{&slot, lanes_in};
}

// One round of lanes_in lanes of length bytes from at, its codes out. Gives
// where the parse stopped: the round's end unless a lane could not be
// joined to the next, then the end of the lane after it.
const uint8_t* round(PackWork& work, LaneWorkers& workers, FileChannel* output, const uint8_t* at,
                     uint16_t lanes_in, uint16_t length, uint16_t& current) {
  RoundSlot& slot = start_round(work, workers, at, lanes_in, length, current, false);
  Joined joined = join_round(work, workers, slot, lanes_in, length, current);
  const uint16_t lanes = joined.count;
  put_joined(output, joined);
  return at + (lanes + (lanes < lanes_in)) * length;
}

// The chains of the full table: from each code that only one string
// extends, and whose prefix does not, down to a code extended by none or by
// several.
void build_chains(PackWork& work) {
  Chains& chains = work.chains;
  uint16_t children[LZW_TABLE_SIZE] = {};
  uint16_t only[LZW_TABLE_SIZE];
  for (uint16_t slot = 0; slot < LZW_TABLE_SIZE; ++slot) {
    const LzwEntry& entry = lzw_table[slot];
    if (!entry.used || entry.prefix == LZW_NO_PREFIX) continue;
    ++children[entry.prefix];
    only[entry.prefix] = slot;
  }
  std::memset(chains.at, 0, sizeof chains.at);
  std::memset(chains.end, 0, sizeof chains.end);
  uint16_t next = 0;
  for (uint16_t head = 0; head < LZW_TABLE_SIZE; ++head) {
    const uint16_t prefix = lzw_table[head].prefix;
    if (children[head] != 1 || (prefix != LZW_NO_PREFIX && children[prefix] == 1)) continue;
    const uint16_t first = next;
    for (uint16_t code = head; children[code] == 1; code = only[code]) {
      chains.at[code] = next;
      chains.bytes[next] = lzw_table[only[code]].suffix;
      chains.codes[next++] = only[code];
    }
    chains.end[head] = next;
    for (uint16_t k = first; k + 1 < next; ++k) chains.end[chains.codes[k]] = next;
  }
  work.chains_ready = true;
}

// How many of the first count bytes of a and b are equal.
inline size_t equal_bytes(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t k = 0;
  for (; count - k >= 8; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return k + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
  }
  while (k != count && a[k] == b[k]) ++k;
  return k;
}

// The bytes from at to end in one parse: along a chain as far as the input
// follows it, else a byte at a time. With the lanes waiting, it gives up
// after a block of short strings, and gives where it stopped; when it
// reaches the end instead, the last block's strings tell whether the next
// buffer-full starts along chains too.
const uint8_t* pack_along_chains(PackWork& work, FileChannel* output, const uint8_t* at,
                                 const uint8_t* end, uint16_t& current, bool lanes_waiting) {
  const Chains& chains = work.chains;
  Lane& lane = work.chain_lane;
  lane.current = current;
  lane.count = 0;
  const uint8_t* block_start = at;
  const uint8_t* block_end = at;
  uint32_t block_codes = 0;
  while (at != end) {
    if (at >= block_end) {
      if (lanes_waiting && block_codes > SHORT_BLOCK_CODES) break;
      block_start = at;
      block_end = static_cast<size_t>(end - at) < CHAIN_BLOCK ? end : at + CHAIN_BLOCK;
      block_codes = 0;
    }
    const uint32_t code = lane.current & CODE_MASK;
    const uint32_t from = chains.at[code];
    const uint32_t chain = chains.end[code] - from;
    if (chain >= 8) {
      const size_t room = static_cast<size_t>(end - at);
      const size_t followed = equal_bytes(at, chains.bytes + from, chain < room ? chain : room);
      if (followed != 0) {
        lane.current = chains.codes[from + followed - 1];
        at += followed;
        continue;
      }
    }
    block_codes += step(work.words, lane, *at++);
    if (lane.count == LANE) {
      put_codes(output, lane.codes, lane.count);
      lane.count = 0;
    }
  }
  put_codes(output, lane.codes, lane.count);
  current = static_cast<uint16_t>(lane.current & CODE_MASK);
  if (lanes_waiting) {
    const auto block_bytes = static_cast<uint32_t>(at - block_start);
    work.along_chains = at == end && block_codes * (CHAIN_BLOCK / SHORT_BLOCK_CODES) <= block_bytes;
  }
  return at;
}

// The bytes from at to end with the table full: rounds while they have
// lanes long enough, each round whose lanes did not join followed by a
// parse along chains for as long as the strings stay long; then the rest
// along chains.
void pack_rounds(PackWork& work, LaneWorkers& workers, FileChannel* output, const uint8_t* at,
                 const uint8_t* end, uint16_t& current) {
  for (;;) {
    const uint16_t lanes = end - at >= LANES * LANE / 2 ? LANES : SHORT_LANES;
    const auto length = static_cast<uint16_t>((end - at) / lanes);
    if (length < SHORTEST_LANE) break;
    const uint16_t lane = length < LANE ? length : LANE;
    const uint8_t* const whole = at + lanes * lane;
    at = round(work, workers, output, at, lanes, lane, current);
    if (at != whole) at = pack_along_chains(work, output, at, end, current, true);
  }
  pack_along_chains(work, output, at, end, current, false);
}

// A buffer-full from at with the table full. One that is a round of whole
// lanes is copied to a slot and handed out; the next buffer-full is read
// (true, its outcome in filled) and the codes of the round before go out
// while the helpers parse it; then it is joined, and its codes wait in
// waiting for the next round. Should its lanes not join, the rest of it
// goes as any other buffer-full, from the slot's copy.
bool pack_full(PackWork& work, LaneWorkers& workers, FileChannel* input, FileChannel* output,
               const uint8_t* at, const uint8_t* end, uint16_t& current, Joined& waiting,
               uint16_t& filled) {
  if (!work.chains_ready) build_chains(work);
  if (work.along_chains || end - at != LANES * LANE) {
    put_joined(output, waiting);
    if (work.along_chains) at = pack_along_chains(work, output, at, end, current, true);
    pack_rounds(work, workers, output, at, end, current);
    return false;
  }
  RoundSlot& slot = start_round(work, workers, at, LANES, LANE, current, true);
  input->position = input->limit;
  filled = channel_fill(input);
  put_joined(output, waiting);
  waiting = join_round(work, workers, slot, LANES, LANE, current);
  if (waiting.count == LANES) return true;
  const uint8_t* const copy = reinterpret_cast<const uint8_t*>(slot.bytes);
  at = copy + (waiting.count + 1) * LANE;
  put_joined(output, waiting);
  at = pack_along_chains(work, output, at, copy + LANES * LANE, current, true);
  pack_rounds(work, workers, output, at, copy + LANES * LANE, current);
  return true;
}

}  // namespace

void parse_group(const Round& round, uint16_t group) {
  const uint32_t first = uint32_t(group) * GROUP;
  parse_lanes(round.words, round.bytes + first, round.lanes + first, round.length);
}

// lzw_pack's loop, after its start: a buffer-full of the input at a time.
void pack_stream(PackWork& work, LaneWorkers& workers, FileChannel* input, FileChannel* output) {
  start_rows(work);
  slots_start();
  const int16_t first = channel_get(input);
  if (first >= 0) {
    lzw_encode_next(output, static_cast<uint8_t>(first));  // the first byte's code
    uint16_t current = lzw_compression.current;
    Joined waiting;
    uint16_t filled;
    do {
      const uint8_t* at = near(input->buffer_segment, input->position);
      const uint8_t* const end = at + (input->limit - input->position);
      if (lzw_compression.budget != 0) at = pack_growing(work, output, at, end, current);
      if (at == end ||
          !pack_full(work, workers, input, output, at, end, current, waiting, filled)) {
        input->position = input->limit;
        filled = channel_fill(input);
      }
    } while (filled == 0);
    put_joined(output, waiting);
    lzw_compression.current = current;
  }
  lzw_finish(output);
}

}  // namespace fastcodec
