// The emulated PC every subcommand of qz5-pack works on: the drives it is
// given, a machine just started, and a work block of 64 KB split in two
// halves of 32,768 bytes, the first before the input channel and the second
// before the output channel. Whole pages, unlike the installer's halves of
// 32,760, so that every read and write of the host file starts and ends on
// a page boundary: the host's page cache then takes the writes in large
// pieces, and a write costs about half the kernel's time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dosfile/channel.h"
#include "installer/install.h"

namespace emu {
class Machine;
}  // namespace emu

namespace qz5pack {

class EmulatedPc {
 public:
  static constexpr uint16_t kBlockParagraphs = 4096;
  static constexpr uint16_t kHalf = 32768;
  static constexpr uint16_t kHalfParagraphs = kHalf / 16;
  // The block's bytes that a 16-bit count can name.
  static constexpr uint16_t kBlockBytes = WORK_BLOCK_PARAGRAPHS * 16;

  // Each drive letter (capital) to a host folder or diskette image. Throws
  // ToolError when a drive cannot be set up or the block cannot be had.
  EmulatedPc(const std::map<char, std::filesystem::path>& drives, char current_drive);
  ~EmulatedPc();
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  emu::Machine& machine() { return *machine_; }
  uint16_t segment() const { return segment_; }
  // A channel on the block's first half (mode I) or second half (O).
  uint16_t open_input(const std::string& dos_path, FileChannel** channel) const;
  uint16_t open_output(const std::string& dos_path, FileChannel** channel) const;

 private:
  std::unique_ptr<emu::Machine> machine_;
  uint16_t segment_ = 0;
};

// "D:\NAME".
std::string dos_path(char drive, const std::string& name);

}  // namespace qz5pack
