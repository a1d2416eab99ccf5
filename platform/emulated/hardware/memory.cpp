/*
 * Allocates the zeroed memory and points pc_memory at it; destruction sets that to null.
 */
#include "hardware/memory.h"

#include <new>

uint8_t* pc_memory = nullptr;

namespace emu {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(size + guard, 1))) {
  if (!bytes_) throw std::bad_alloc();
  pc_memory = bytes_.get();
}
Memory::~Memory() { pc_memory = nullptr; }

}  // namespace emu
