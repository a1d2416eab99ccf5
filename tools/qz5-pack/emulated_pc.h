// The emulated PC every subcommand of qz5-pack works on: the drives it is
// given, a machine just started, and the installer's own work block split
// as the installer splits it, the first half before the input channel and
// the second before the output channel.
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
  static constexpr uint16_t kBlockBytes = WORK_BLOCK_PARAGRAPHS * 16;
  static constexpr uint16_t kHalf = kBlockBytes / 2;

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
