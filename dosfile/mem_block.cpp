/*
 * Allocates and frees DOS memory, first shrinking the program's own block, once, so that DOS has
 * memory to give.
 */
#include "dosfile/mem_block.h"

#include "platform/pc.h"

bool mem_own_block_cut;

namespace {

// Gives back the memory above the program's code and its 64 KB of data.
bool cut_own_block() {
  // The size counts from the prefix: data 0x800 paragraphs above it gives 2048 + 4097 = 6145.
  const uint16_t prefix = program_prefix_segment();
  const auto paragraphs =
      static_cast<uint16_t>(program_data_segment() - prefix + MEM_KEEP_PARAGRAPHS);
  uint16_t largest = 0;
  return dos_resize(prefix, paragraphs, &largest) == 0;
}

}  // namespace

int16_t mem_block_get(uint16_t* paragraphs, uint16_t* segment) {
  if (!mem_own_block_cut) {
    // Set before the attempt, so a failed cut isn't tried again.
    mem_own_block_cut = true;
    if (!cut_own_block()) return -1;
  }
  uint16_t largest = 0;
  uint16_t granted = 0;
  const uint16_t error = dos_alloc(*paragraphs, &granted, &largest);
  if (error == 0) {
    *segment = granted;
    return 0;
  }
  if (error == DOS_ERR_MCB_DESTROYED) return -1;
  *paragraphs = largest;
  return static_cast<int16_t>(error);
}

uint16_t mem_block_free(uint16_t segment) {
  return dos_free(segment);
}
