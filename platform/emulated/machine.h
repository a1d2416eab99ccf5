// The emulated PC: one object owns its memory, ports, BIOS and DOS. The
// system reaches the current machine through the seam (platform/pc.h).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bios/bios_keyboard.h"
#include "bios/bios_video.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "faults.h"
#include "hardware/memory.h"
#include "hardware/ports.h"
#include "dos/program.h"

namespace emu {

enum class Adapter { mono, cga, ega };

struct MachineConfig {
  Adapter adapter = Adapter::ega;
  unsigned conventional_kb = 640;  // top of conventional memory
  // Drive letter (capital) to its media, each a host directory. A hard disk
  // has one medium; a diskette drive may have several, inserted in order.
  std::map<char, std::vector<std::filesystem::path>> drives;
  char current_drive = 'C';
  std::vector<std::string> environment;  // NAME=value entries
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the seam talks to; there is one at a time.
  static Machine& current();

  const MachineConfig& config() const { return config_; }

 private:
  MachineConfig config_;

 public:
  Memory memory;
  FaultPlan faults;
  Ports ports;
  BiosVideo video;
  BiosKeyboard keyboard;
  DosMemory dos_memory;
  DosFiles files;
  Program program;
};

}  // namespace emu
