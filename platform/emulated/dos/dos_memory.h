// DOS memory blocks (48h, 49h, 4Ah): a chain of memory control blocks in the
// emulated memory. Each block is one paragraph of header ('M', or 'Z' for
// the last; owner's prefix segment, 0 when free; size in paragraphs) in
// front of its memory. The program's own block starts at its prefix
// segment and reaches to the top of conventional memory.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

class Machine;

class DosMemory {
 public:
  static constexpr uint16_t first_block = 0x07FF;     // header of the program's block
  static constexpr uint16_t prefix_segment = 0x0800;  // the program's prefix (PSP)
  static constexpr uint16_t data_segment = 0x0A10;    // 256 bytes of prefix, 8 KB of code

  explicit DosMemory(Machine& machine);

  uint16_t alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* largest);
  uint16_t free(uint16_t segment);
  uint16_t resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);

  // The segment just above conventional memory.
  uint16_t top() const { return top_; }

  struct Block {
    uint16_t header;  // segment of the control block; the memory starts one above
    uint8_t kind;     // 'M' or 'Z'
    uint16_t owner;   // 0 when free
    uint16_t size;    // paragraphs
  };
  // The chain as it stands, or false when it is damaged.
  bool walk(std::vector<Block>* blocks) const;

 private:
  void write_block(const Block& block);
  void merge_free_blocks();
  uint16_t split(Block block, uint16_t paragraphs);

  Machine& machine_;
  uint16_t top_;
};

}  // namespace emu
