/*
 * Serves allocate, free and resize from a chain of control blocks kept in the emulated memory
 * itself, where the program can reach it too. A request walks the chain anew, changes copies of
 * its blocks and writes their headers back. alloc and resize cut the block to size through split;
 * free only clears the owner and leaves the joining of neighbours to a later call.
 */
#include "dos/dos_memory.h"

#include <algorithm>
#include <stdexcept>

#include "machine.h"
#include "platform/pc.h"

namespace emu {

DosMemory::DosMemory(Machine& machine)
    : machine_(machine), top_(static_cast<uint16_t>(machine.config().conventional_kb * 64)) {
  const unsigned kb = machine.config().conventional_kb;
  // Testing kb and not just top_ matters, as top_ has 16 bits: 1088 KB is 69632 paragraphs and
  // would wrap to 1000h, above data_segment.
  if (kb > 640 || top_ <= data_segment) {
    throw std::invalid_argument("conventional memory must hold the program and end by 640 KB");
  }
  write_block({first_block, 'Z', prefix_segment, static_cast<uint16_t>(top_ - prefix_segment)});
  // The prefix begins with int 20h and gives the top of memory.
  machine_.memory.at(prefix_segment, 0) = 0xCD;
  machine_.memory.at(prefix_segment, 1) = 0x20;
  machine_.memory.at(prefix_segment, 2) = static_cast<uint8_t>(top_);
  machine_.memory.at(prefix_segment, 3) = static_cast<uint8_t>(top_ >> 8);
}

void DosMemory::write_block(const Block& block) {
  Memory& m = machine_.memory;
  m.at(block.header, 0) = block.kind;
  m.at(block.header, 1) = static_cast<uint8_t>(block.owner);
  m.at(block.header, 2) = static_cast<uint8_t>(block.owner >> 8);
  m.at(block.header, 3) = static_cast<uint8_t>(block.size);
  m.at(block.header, 4) = static_cast<uint8_t>(block.size >> 8);
}

bool DosMemory::walk(std::vector<Block>* blocks) const {
  blocks->clear();
  uint32_t header = first_block;
  for (;;) {
    if (header >= top_) return false;
    const auto at = [&](uint16_t offset) {
      return machine_.memory.at(static_cast<uint16_t>(header), offset);
    };
    const Block block{static_cast<uint16_t>(header), at(0),
                      static_cast<uint16_t>(at(1) | (at(2) << 8)),
                      static_cast<uint16_t>(at(3) | (at(4) << 8))};
    if (block.kind != 'M' && block.kind != 'Z') return false;
    // With 32 bits a wild size can't wrap to a lower segment. Each step moves up by at least one,
    // so the loop ends on a damaged chain too. The last block may end exactly at top_: 07FFh + 1 +
    // 9800h = A000h.
    const uint32_t next = header + 1 + block.size;
    if (next > top_) return false;
    blocks->push_back(block);
    if (block.kind == 'Z') return true;
    header = next;
  }
}

// Joins neighbouring free blocks, as DOS does while it searches.
void DosMemory::merge_free_blocks() {
  std::vector<Block> blocks;
  if (!walk(&blocks)) return;
  for (size_t i = 0; i + 1 < blocks.size();) {
    if (blocks[i].owner == 0 && blocks[i + 1].owner == 0) {
      // The second header becomes memory, hence the extra 1: sizes 4 and 5 make 10. i stays put so
      // that a third free block is joined as well.
      blocks[i].size = static_cast<uint16_t>(blocks[i].size + 1 + blocks[i + 1].size);
      blocks[i].kind = blocks[i + 1].kind;
      write_block(blocks[i]);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

// Gives the block `paragraphs` and makes the rest, if any, a free block.
uint16_t DosMemory::split(Block block, uint16_t paragraphs) {
  if (block.size > paragraphs) {
    // Taking 8 of 20h paragraphs at header 1000h puts the rest at 1009h with 17h paragraphs. It
    // inherits the kind, so 'Z' stays at the end of the chain.
    write_block({static_cast<uint16_t>(block.header + 1 + paragraphs), block.kind, 0,
                 static_cast<uint16_t>(block.size - paragraphs - 1)});
    block.kind = 'M';
    block.size = paragraphs;
  }
  write_block(block);
  merge_free_blocks();
  return static_cast<uint16_t>(block.header + 1);
}

uint16_t DosMemory::alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* largest) {
  if (uint16_t fault = machine_.faults.take(Service::alloc)) {
    if (fault == DOS_ERR_NO_MEMORY) *largest = 0;
    return fault;
  }
  std::vector<Block> blocks;
  if (!walk(&blocks)) return DOS_ERR_MCB_DESTROYED;
  merge_free_blocks();
  // The merge may have changed headers in memory, so the first list can be out of date.
  walk(&blocks);
  uint16_t biggest = 0;
  for (Block block : blocks) {
    if (block.owner != 0) continue;
    if (block.size >= paragraphs) {
      block.owner = prefix_segment;
      *segment = split(block, paragraphs);
      return 0;
    }
    biggest = std::max(biggest, block.size);
  }
  *largest = biggest;
  return DOS_ERR_NO_MEMORY;
}

uint16_t DosMemory::free(uint16_t segment) {
  if (uint16_t fault = machine_.faults.take(Service::free)) return fault;
  std::vector<Block> blocks;
  if (!walk(&blocks)) return DOS_ERR_MCB_DESTROYED;
  for (Block block : blocks) {
    if (block.header + 1 != segment) continue;
    block.owner = 0;
    write_block(block);
    return 0;
  }
  return DOS_ERR_BAD_BLOCK;
}

uint16_t DosMemory::resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  if (uint16_t fault = machine_.faults.take(Service::resize)) {
    if (fault == DOS_ERR_NO_MEMORY) *largest = 0;
    return fault;
  }
  std::vector<Block> blocks;
  if (!walk(&blocks)) return DOS_ERR_MCB_DESTROYED;
  auto it = std::find_if(blocks.begin(), blocks.end(),
                         [&](const Block& b) { return b.header + 1 == segment; });
  if (it == blocks.end()) return DOS_ERR_BAD_BLOCK;
  Block block = *it;
  // The free blocks right after it can be taken in.
  uint32_t reach = block.size;
  uint8_t kind = block.kind;
  for (auto next = it + 1; next != blocks.end() && next->owner == 0; ++next) {
    reach += 1 + next->size;
    kind = next->kind;
  }
  // A block of 4 with a free 5 behind it reaches 10. A larger request fails before anything is
  // written; otherwise the block takes the whole reach and split gives back the rest, whether it
  // grows or shrinks.
  if (paragraphs > reach) {
    *largest = static_cast<uint16_t>(reach);
    return DOS_ERR_NO_MEMORY;
  }
  block.size = static_cast<uint16_t>(reach);
  block.kind = kind;
  split(block, paragraphs);
  return 0;
}

}  // namespace emu
