// An install session: the emulated PC built from its configuration with
// its media made ready, a program run on it (the built-in installer unless
// told otherwise) with the observers that show it and feed it keys, and
// the media committed when the run ends normally or hands over to a
// program that follows. Tools, tests and fuzzers assemble a run here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "front_end.h"
#include "machine.h"
#include "session/runnable.h"
#include "session/session_media.h"

namespace emu {

// How a run ended.
struct InstallEnd {
  enum class How {
    returned,     // the program returned: for the installer, its setup program could not start
    chained,      // a chain ended the run (the chain handler threw ProgramChained)
    exited,       // the program ended through DOS with a status
    keys_ran_out  // it waited for a key when none could come
  };
  How how = How::returned;
  int status = 0;  // what the program returned, or the exit status
};

// One run: what runs, with what, heard by whom.
struct SessionRun {
  std::vector<std::string> args;  // the DOS command line, the program's name first
  // Shows the machine (it hears it from its making); ended when the run
  // ends or before a chain, before the media are committed.
  FrontEnd* front_end = nullptr;
  std::vector<MachineObserver*> observers;  // heard for the run: keys, recorders
  // Starts a program in this one's place, once the media were committed;
  // the front end stays. Unset: the machine's own, which records the chain
  // and ends the run.
  Program::ChainHandler chain;
  const Runnable* program = nullptr;  // the built-in installer when unset
};

class InstallSession {
 public:
  // Builds the machine and makes its media ready. Throws MediaError.
  explicit InstallSession(MachineConfig config);
  ~InstallSession();
  InstallSession(const InstallSession&) = delete;
  InstallSession& operator=(const InstallSession&) = delete;

  Machine& machine() { return *machine_; }

  // Runs to the end. The media are committed unless the keys ran out; a
  // failed commit throws ImageWriteError.
  InstallEnd run(const SessionRun& run);

 private:
  InstallEnd run_program(const SessionRun& run);
  uint16_t hand_over(const ChainRequest& request);

  std::unique_ptr<Machine> machine_;
  // The running run's front end and chain handler; the machine's handler,
  // once replaced, calls them.
  FrontEnd* front_end_ = nullptr;
  Program::ChainHandler chain_;
  bool handles_chains_ = false;
};

}  // namespace emu
