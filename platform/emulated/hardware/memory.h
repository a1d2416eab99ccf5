// The real-mode address space: 1 MiB, plus the 64 KB less 16 bytes that
// segment FFFFh reaches beyond it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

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

  uint8_t* data() { return bytes_.get(); }
  uint8_t& at(uint16_t segment, uint16_t offset) {
    return bytes_[(static_cast<uint32_t>(segment) << 4) + offset];
  }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // Zeroed by calloc, which for a block this large maps fresh zero pages:
  // only the pages a run touches cost it anything.
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace emu
