// The work memory block from DOS.
#pragma once

#include <cstdint>

constexpr uint16_t MEM_KEEP_PARAGRAPHS = 4097;
extern bool mem_own_block_cut;

// 0, -1 (the own block could not be cut, or DOS's records are damaged), or a
// DOS error, with the largest free block's size left in paragraphs.
int16_t mem_block_get(uint16_t* paragraphs, uint16_t* segment);
uint16_t mem_block_free(uint16_t segment);
