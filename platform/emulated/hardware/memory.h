// The real-mode address space: 1 MiB, plus the 64 KB less 16 bytes that
// segment FFFFh reaches beyond it.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

class Memory {
 public:
  static constexpr uint32_t size = 0x10FFF0;
  // Bytes past the end that nothing maps: a DOS program's far pointer at
  // FFFF:FFFF with up to 64 KB after it (a count the services take as
  // given) stays inside the buffer.
  static constexpr uint32_t guard = 0x10000;
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t* data() { return bytes_.data(); }
  uint8_t& at(uint16_t segment, uint16_t offset) {
    return bytes_[(static_cast<uint32_t>(segment) << 4) + offset];
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace emu
