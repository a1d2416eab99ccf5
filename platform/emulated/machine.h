// The emulated PC: one object owns its memory, ports, BIOS and DOS. The
// system reaches the current machine through the seam (platform/pc.h);
// front ends, tools and tests hear from it through its observers.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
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
#include "media/medium.h"
#include "observer.h"
#include "trace.h"

namespace emu {

enum class Adapter { mono, cga, ega };

struct MachineConfig {
  Adapter adapter = Adapter::ega;
  unsigned conventional_kb = 640;  // top of conventional memory
  // Drive letter (capital) to its media, each a host path. A hard disk has
  // one medium; a diskette drive may have several, inserted in order. A
  // host directory is a folder medium; a file, a diskette image (an install
  // session opens a hard disk's file as a hard-disk image first).
  std::map<char, std::vector<std::filesystem::path>> drives;
  // Drives given as media ready made (hard-disk images the session opened,
  // memory media for tests and fuzzers); a letter is in drives or here, not
  // both.
  std::map<char, std::vector<std::shared_ptr<Medium>>> media;
  char current_drive = 'C';
  std::vector<std::string> environment;  // NAME=value entries
  // Where a line goes for each DOS and BIOS call, or nowhere (not owned).
  std::ostream* trace = nullptr;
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
  // The trace of calls, or nullptr when it is off.
  Trace* trace() { return trace_.get(); }

 private:
  MachineConfig config_;
  std::unique_ptr<Trace> trace_;

 public:
  Observers observers;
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
