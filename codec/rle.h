// The run-length layer, alone or stacked under the LZW codec.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

constexpr uint8_t RLE_ESCAPE = 0x90;
constexpr uint16_t RLE_MAX_RUN = 255;

void rle_pack(FileChannel* input, FileChannel* output);
void rle_expand(FileChannel* input, FileChannel* output);
void lzw_rle_pack(FileChannel* input, FileChannel* output);
void lzw_rle_expand(FileChannel* input, FileChannel* output);
int16_t rle_encode_next(FileChannel* input);
void rle_decode_put(FileChannel* output, uint8_t byte);
