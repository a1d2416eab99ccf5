// The 12-bit LZW codec: string table, code reader and writer, expansion and
// compression.
#pragma once

#include <cstdint>

#include "dosfile/channel.h"

constexpr uint16_t LZW_TABLE_SIZE = 4096;
constexpr uint16_t LZW_FREE_SLOTS = 3840;
constexpr uint16_t LZW_NO_PREFIX = 0xFFFF;
constexpr uint16_t LZW_PROBE_STEP = 101;
constexpr uint16_t LZW_STACK_SIZE = 4096;

struct LzwEntry {
  uint8_t used;
  uint16_t link;
  uint16_t prefix;
  uint8_t suffix;
};
extern LzwEntry lzw_table[LZW_TABLE_SIZE];

void lzw_table_init();
int16_t lzw_lookup(uint16_t prefix, uint8_t suffix);
void lzw_insert(uint16_t prefix, uint8_t suffix);

void lzw_expand(FileChannel* input, FileChannel* output);
int16_t lzw_decode_next(FileChannel* input);
int16_t lzw_read_code(FileChannel* input);
void lzw_push(uint8_t byte);

void lzw_pack(FileChannel* input, FileChannel* output);
void lzw_encode_next(FileChannel* output, uint8_t byte);
void lzw_finish(FileChannel* output);
void lzw_write_code(FileChannel* output, uint16_t code);
void lzw_flush_codes(FileChannel* output);
