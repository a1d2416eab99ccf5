// The run-length layer: two small state machines, one coded byte per step.
#include "codec/rle.h"

#include "codec/lzw.h"
#include "codec/packed.h"

// Encoder and decoder share this one record, so one coding must end before rle_start begins
// another. The encoder is pulled: each call returns one coded byte, and state holds what the
// current run still owes. The decoder is pushed one coded byte and writes none, one or many. With
// LZW, codes are made from the encoder's bytes and expanded into the decoder's.
RleState rle_state;

namespace {

constexpr const char* BAD_STATE = "BUG - bad NCR state (%d)\\n";

// Counts the run of rle_state.last that starts with the byte already taken.
inline void count_run(FileChannel* input) {
  RleState& s = rle_state;
  s.run = 1;
  s.next = channel_get(input);
  // A run of 300 stops at 255 with the same byte in next, which then starts a new run of 45.
  while (s.next == s.last && s.run < RLE_MAX_RUN) {
    ++s.run;
    s.next = channel_get(input);
  }
}

}  // namespace

void rle_start() {
  packed_clear_error();
  rle_state = RleState{0, 0, 0, 0};
}

int16_t rle_encode_next(FileChannel* input) {
  RleState& s = rle_state;
  switch (s.state) {
    case 0:
      s.last = channel_get(input);
      s.state = 1;
      return s.last;
    case 1:
      if (s.last < 0) return -1;
      // Going back to state 0 keeps escapes out of run counting: two 0x90 become 90 00 90 00.
      if (s.last == RLE_ESCAPE) {
        s.state = 0;
        return 0x00;
      }
      count_run(input);
      if (s.run == 1) {
        s.last = s.next;
        return s.next;
      }
      if (s.run == 2) {
        s.state = 2;
        return s.last;
      }
      // For aaaab, a is already out; 0x90, 4 and b follow through states 3 and 2.
      s.state = 3;
      return RLE_ESCAPE;
    case 2:
      s.last = s.next;
      s.state = 1;
      return s.next;
    case 3:
      s.state = 2;
      return static_cast<int16_t>(s.run);
    default:
      packed_internal_error(1, BAD_STATE, static_cast<int16_t>(s.state));
      return -1;
  }
}

int16_t rle_decode_put(FileChannel* output, uint8_t byte) {
  RleState& s = rle_state;
  switch (s.state) {
    case 0:
      if (byte == RLE_ESCAPE) {
        s.state = 1;
        return 0;
      }
      s.last = byte;
      return channel_put(output, byte);
    case 1:
      s.state = 0;
      if (byte == 0) return channel_put(output, RLE_ESCAPE);
      // Starts at 1 because the byte itself is already written: a count of 4 adds three.
      for (uint16_t i = 1; i < byte; ++i) {
        if (channel_put(output, static_cast<uint8_t>(s.last)) != 0) return -1;
      }
      return 0;
    default:
      packed_internal_error(1, BAD_STATE, static_cast<int16_t>(s.state));
      return 0;
  }
}

void rle_pack(FileChannel* input, FileChannel* output) {
  rle_start();
  for (;;) {
    int16_t byte = rle_encode_next(input);
    if (byte < 0) return;
    channel_put(output, static_cast<uint8_t>(byte));
  }
}

void rle_expand(FileChannel* input, FileChannel* output) {
  rle_start();
  // A bad decoder state returns 0 like a success, so only this test ends the loop then.
  while (!packed_last_error.raised) {
    int16_t byte = channel_get(input);
    if (byte < 0) return;
    if (rle_decode_put(output, static_cast<uint8_t>(byte)) != 0) return;  // the output failed
  }
}

void lzw_rle_pack(FileChannel* input, FileChannel* output) {
  rle_start();
  lzw_pack_start();
  for (;;) {
    int16_t byte = rle_encode_next(input);
    if (byte < 0) break;
    lzw_encode_next(output, static_cast<uint8_t>(byte));
  }
  lzw_finish(output);
}

void lzw_rle_expand(FileChannel* input, FileChannel* output) {
  rle_start();
  lzw_expand_start();
  while (!packed_last_error.raised) {
    int16_t byte = lzw_decode_next(input);
    if (byte < 0) return;
    if (rle_decode_put(output, static_cast<uint8_t>(byte)) != 0) return;  // the output failed
  }
}
