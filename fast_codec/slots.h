// The slot lzw_insert gives a new pair, found without its walks: the last
// slot of the chain through the pair's home slot, and the first free slot
// from the probe's start on. A plain insert walks the whole chain and steps
// over every used slot, which grows with the table (chains merge, and all
// slots above 1023 are reached by probing only). Here each used slot knows
// its chain (a chain is a path, merged ones included) and each chain its
// last slot, and a bit for every used slot finds the next free one 64 at a
// time. The table's slots and links come out exactly as lzw_insert makes
// them.
#pragma once

#include <cstdint>

#include "codec/lzw.h"

namespace fastcodec {

// From the table as it stands (after lzw_table_init). Like the table, the
// pointers are static: one stream at a time.
void slots_start();
// Stores a pair the table does not hold, as lzw_insert does; gives the slot.
// Pairs stored by lzw_insert since the start are followed too.
uint16_t slots_insert(uint16_t prefix, uint8_t suffix);

}  // namespace fastcodec
