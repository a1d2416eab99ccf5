#include "emulated_pc.h"

#include <stdexcept>

#include "dosfile/mem_block.h"
#include "errors.h"
#include "machine.h"

namespace qz5pack {

EmulatedPc::EmulatedPc(const std::map<char, std::filesystem::path>& drives, char current_drive) {
  emu::MachineConfig config;
  // Nothing is shown: the adapter with the least text memory to blank at
  // the start (4 KB, against the colour adapter's 32 KB, one page in the
  // place of eight).
  config.adapter = emu::Adapter::mono;
  for (const auto& [letter, path] : drives) config.drives[letter] = {path};
  config.current_drive = current_drive;
  try {
    machine_ = std::make_unique<emu::Machine>(config);
  } catch (const std::invalid_argument& error) {
    throw ToolError(error.what());
  }
  machine_->program.set_echo(false);
  // The block on a machine just started, as the installer takes its own.
  mem_own_block_cut = false;
  uint16_t paragraphs = kBlockParagraphs;
  if (mem_block_get(&paragraphs, &segment_) != 0) {
    throw ToolError("the emulated PC has no memory for the buffers");
  }
}

EmulatedPc::~EmulatedPc() = default;

uint16_t EmulatedPc::open_input(const std::string& dos_path, FileChannel** channel) const {
  return channel_open('I', dos_path.c_str(), channel, segment_, 0, kHalf);
}

uint16_t EmulatedPc::open_output(const std::string& dos_path, FileChannel** channel) const {
  // The second half from offset 0 of its own segment: its end, 65,536,
  // is no 16-bit offset in the block's.
  return channel_open('O', dos_path.c_str(), channel,
                      static_cast<uint16_t>(segment_ + kHalfParagraphs), 0, kHalf);
}

std::string dos_path(char drive, const std::string& name) {
  return std::string(1, drive) + ":\\" + name;
}

}  // namespace qz5pack
