// The run-length layer, alone or stacked under the LZW codec.
//
// Coded form: a byte other than 0x90 stands for itself; 0x90 0x00 stands for
// one 0x90; 0x90 n (1 to 255) repeats the last byte written as itself n - 1
// more times. The encoder writes runs of 3 to 255 as b 0x90 n, and never an
// escape at the start or right after 0x90 0x00. A stream that does begin
// with 0x90 n repeats the byte 0x00: every entry point starts the decoder's
// last byte at 0.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

constexpr uint8_t RLE_ESCAPE = 0x90;
constexpr uint16_t RLE_MAX_RUN = 255;

struct RleState {
  uint16_t state;  // encoder 0 to 3, decoder 0 or 1
  int16_t last;    // encoder: the run's byte, -1 at the end; decoder: last byte written as itself
  uint16_t run;    // encoder: length of the run being counted
  int16_t next;    // encoder: the byte that ended the run, or -1
};
extern RleState rle_state;

void rle_pack(FileChannel* input, FileChannel* output);
// Both expansions end at the output's first failed write.
void rle_expand(FileChannel* input, FileChannel* output);
void lzw_rle_pack(FileChannel* input, FileChannel* output);
void lzw_rle_expand(FileChannel* input, FileChannel* output);
// Starts both machines afresh, as every entry point does.
void rle_start();
// The next coded byte of the input, or -1 when it is used up.
int16_t rle_encode_next(FileChannel* input);
// Decodes one coded byte onto the output; -1 once a write has failed.
int16_t rle_decode_put(FileChannel* output, uint8_t byte);
