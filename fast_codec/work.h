// Inside the fast codec: the memory of its two loops, and the emulated PC's
// far memory as plain pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/lzw.h"
#include "pc_far.h"

namespace fastcodec {

// The bytes of a channel's buffer from offset on.
inline uint8_t* near(uint16_t segment, uint16_t offset) {
  return pc_memory + far_linear(segment, offset);
}

// Packing finds each (code, byte) in rows cut into pieces: a piece is 16
// words, one for each byte of a high half-byte, and each (code, high half)
// that some string extends gets a piece of its own; every other one shares
// the piece of its high half among the 16 shared pieces, which together are
// row 0. A word is the code of the longer string or, when the table holds
// none, ENDS plus the byte's own code: the byte ends the string and starts
// the next. A find is two loads: the piece's place, then its word. All of it
// stays within a few hundred KB, most of it near the processor.
constexpr uint32_t ENDS = 0x1000;
constexpr uint32_t CODE_MASK = LZW_TABLE_SIZE - 1;  // a code without the mark
constexpr uint32_t PIECE = 16;
constexpr uint32_t SHARED_WORDS = 256;  // row 0: the 16 shared pieces
// At most one new piece for each string added.
constexpr uint32_t PIECE_WORDS = SHARED_WORDS + uint32_t(LZW_FREE_SLOTS) * PIECE;
static_assert(PIECE_WORDS <= 0x10000, "a piece's place is a word");
// One array, so that a find needs one base: the pieces; then, for each code
// and high half-byte (code << 4 | high), the place of its piece's first
// word, set when the code enters the table; then each code's string length.
constexpr uint32_t PIECE_AT = PIECE_WORDS;
constexpr uint32_t LENGTHS = PIECE_AT + uint32_t(LZW_TABLE_SIZE) * 16;
constexpr uint32_t PACK_WORDS = LENGTHS + LZW_TABLE_SIZE;

// The word of code (perhaps marked) for byte.
inline uint16_t row_find(const uint16_t* words, uint32_t code, uint32_t byte) {
  return words[words[PIECE_AT + ((code & CODE_MASK) << 4 | byte >> 4)] + (byte & 0x0F)];
}

// Once the table is full, a round of the input is cut into lanes of at
// most LANE bytes, parsed side by side GROUP at a time (pack.cpp): LANES
// of them make a whole 32 KB buffer-full, its groups shared among threads;
// a shorter round has SHORT_LANES, so that a small file's touches as few
// lanes' pages.
constexpr uint16_t LANES = 32;
constexpr uint16_t LANE = 1024;
constexpr uint16_t GROUP = 8;
constexpr uint16_t GROUPS = LANES / GROUP;
constexpr uint16_t SHORT_LANES = 16;
constexpr uint16_t CHUNK = 512;  // codes gathered before they go out
static_assert(LANES % GROUP == 0 && SHORT_LANES % GROUP == 0, "the lanes go a group at a time");

struct Lane {
  uint32_t current;  // the string in progress, perhaps marked
  uint32_t count;
  uint16_t codes[2 * LANE];  // the codes it ended, each perhaps marked
};

// A round's lanes, each started at its first byte, to be parsed to length:
// groups of them (at most GROUPS). While a round is parsed the rows are
// only read, and each group writes only its own lanes.
struct Round {
  const uint16_t* words;
  const uint8_t (*bytes)[LANE];
  Lane* lanes;
  uint16_t length;
  uint16_t groups;
};

// Parses the lanes of one group of the round.
void parse_group(const Round& round, uint16_t group);

// With the table full, long strings are followed along chains: a run of
// codes each of which only one string extends (runs of one byte, or of a
// few repeated). A chain's bytes and codes lie side by side; a code on one
// has the chain's rest from at[code] to end[code], any other code none.
struct Chains {
  uint8_t bytes[LZW_TABLE_SIZE];
  uint16_t codes[LZW_TABLE_SIZE];
  uint16_t at[LZW_TABLE_SIZE];
  uint16_t end[LZW_TABLE_SIZE];
};

// A round's lanes: each one's bytes in a row of its own, and, once the
// lanes are joined, the first code of each that goes out.
struct RoundSlot {
  uint8_t bytes[LANES][LANE];
  Lane lanes[LANES];
  uint32_t keeps[LANES];
};

struct PackWork {
  uint16_t words[PACK_WORDS];  // only what the stream has filled is read
  uint16_t next_piece;         // the first word of the next piece given out
  bool chains_ready;
  bool along_chains;  // the last buffer-full ended in long strings
  Chains chains;
  // Two, so that a round's lanes are parsed while the codes of the one
  // before go out.
  RoundSlot slots[2];
  uint8_t next_slot;
  Lane chain_lane;        // the codes of the parse along chains
  uint16_t codes[CHUNK];  // codes gathered before the table is full
  uint16_t code_count;
};

// Expansion copies each string out of a cache of the table's strings. A
// slot's span is (offset << 12) | length of its string in the cache, or 0
// when it is not cached: a free slot, one filled when the cache was full, or
// one whose prefix was not cached. A filled slot never changes, so a cached
// string stays right whatever a damaged stream holds.
//
// A string copied to the cache's end gets room to grow behind it, as much as
// its own length: a string that extends it, one byte longer, is written in
// place while the room lasts, and so is one that extends that one. Runs of
// strings that each extend the one before, interleaved (two bytes
// alternating give two), so cost a copy each time their length doubles
// rather than each time it grows by one.
constexpr uint32_t STRING_BYTES = 1u << 20;
constexpr uint32_t SPAN_LENGTH = 0xFFF;
// Bytes behind the last string that stay readable, so that a short string
// can be copied as this many.
constexpr uint32_t STRING_SLACK = 16;
// A slot's room: the end of the room its string may grow into, and TIP when
// the string ends where the room's bytes in use end, so that it may grow.
constexpr uint32_t TIP = 1u << 31;

struct ExpandWork {
  uint8_t bytes[STRING_BYTES];
  uint32_t spans[LZW_TABLE_SIZE];
  uint32_t rooms[LZW_TABLE_SIZE];
  uint32_t end;  // bytes of the cache in use or kept as room
};

// The two codes of a pair's three bytes.
inline uint16_t pair_first_code(const uint8_t* pair) {
  return static_cast<uint16_t>(pair[0] << 4 | pair[1] >> 4);
}
inline uint16_t pair_second_code(const uint8_t* pair) {
  return static_cast<uint16_t>((pair[1] & 0x0F) << 8 | pair[2]);
}

// Up to pairs code pairs from in, each pair's strings copied to out as
// STRING_SLACK bytes each while both are cached and that short; gives how
// many pairs went, in and out moved past them. The caller makes sure that
// in has a byte behind the pairs (a pair's three bytes are read as four)
// and out room for two short copies a pair.
inline size_t copy_short_pairs(const uint8_t*& in, uint8_t*& out, size_t pairs,
                               const ExpandWork& work) {
  const uint8_t* const bytes = work.bytes;
  const uint32_t* const spans = work.spans;
  size_t done = 0;
  for (; done != pairs; ++done) {
    uint32_t four;
    std::memcpy(&four, in, sizeof four);
    four = __builtin_bswap32(four);
    const uint32_t first = spans[four >> 20];
    const uint32_t second = spans[four >> 8 & 0xFFF];
    const uint32_t first_length = first & SPAN_LENGTH;
    const uint32_t second_length = second & SPAN_LENGTH;
    if (((first_length - 1) | (second_length - 1)) >= STRING_SLACK) break;  // 0 is not cached
    in += 3;
    std::memcpy(out, bytes + (first >> 12), STRING_SLACK);
    out += first_length;
    std::memcpy(out, bytes + (second >> 12), STRING_SLACK);
    out += second_length;
  }
  return done;
}

// After a failed write inside a string: its last left bytes on the
// expansion's stack, last byte at the bottom, as the plain loop leaves them.
void leave_on_stack(const uint8_t* string, uint16_t length, uint16_t left);

class LaneWorkers;
class ExpandPipeline;
void pack_stream(PackWork& work, LaneWorkers& workers, FileChannel* input, FileChannel* output);
void expand_stream(ExpandWork& work, ExpandPipeline& pipeline, FileChannel* input,
                   FileChannel* output);

// One code's string into the output, by the cache when it holds it, else
// by the stack, the table's step taken; false when the expansion ends.
bool put_cached(ExpandWork& work, FileChannel* output, uint16_t code);

// The rest of the stream, with the table full, every string cached and
// no half-byte waiting, by the caller and a helper (expand_pipeline.h).
void expand_overlapped(ExpandWork& work, ExpandPipeline& pipeline, FileChannel* input,
                       FileChannel* output);

}  // namespace fastcodec
