#include "hardware/memory.h"

uint8_t* pc_memory = nullptr;

namespace emu {

Memory::Memory() : bytes_(size + guard, 0) { pc_memory = bytes_.data(); }
Memory::~Memory() { pc_memory = nullptr; }

}  // namespace emu
