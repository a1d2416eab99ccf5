// Inside the codec: the compression's loop for a full table.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

// Packs the bytes of the input buffer from at to end, the table full and
// the rows or the complete index lent, and returns the current code.
uint16_t lzw_pack_fixed(FileChannel* output, uint16_t segment, uint16_t at, uint16_t end,
                        uint16_t current);
