// A signal that ends the run while the installer writes a file leaves that
// file cut short under its final name (DOS writes in place). This watch
// knows which file is being written and, from the signal handler, names it
// on standard error before the signal ends the process its own way.
#pragma once

#include <cstdint>

#include "machine.h"
#include "message_row.h"

namespace launcher {

class CutFileWatch : public emu::MachineObserver {
 public:
  // Hears the machine and handles SIGINT, SIGTERM, SIGHUP and SIGQUIT in
  // front of the handlers there now (a front end's), which it then calls.
  CutFileWatch(emu::Machine& machine, const MessageRowWatch& row);
  ~CutFileWatch() override;
  CutFileWatch(const CutFileWatch&) = delete;
  CutFileWatch& operator=(const CutFileWatch&) = delete;

  // The installer opens or creates a file: a packed file's output is the
  // first after it starts the file, a plain file's the second (after its
  // source); the next ends the writing (the stamp's open).
  void file_activity() override;

 private:
  emu::Machine& machine_;
  const MessageRowWatch& row_;
  uint64_t started_seen_ = 0;
  unsigned activities_ = 0;
};

}  // namespace launcher
