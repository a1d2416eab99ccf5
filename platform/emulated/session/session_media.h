// The media of a session's drives through their life: opened from the
// host paths of the configuration, made ready before the run relies on
// them, committed at a normal end or before a chain.
#pragma once

#include <stdexcept>

#include "machine.h"
#include "media/medium.h"  // ImageWriteError

namespace emu {

// A drive's medium cannot be opened or made ready; the text names it and
// why.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits for the checks the media began when opened. Throws MediaError
// naming a medium found unusable.
void ready_media(Machine& machine);

// Commits every medium's changes. Throws ImageWriteError on the first that
// cannot take them (each is whole or untouched).
void commit_media(Machine& machine);

// The request, with the program's host path made one the host can start
// when the program lies on a medium kept in memory (an image): a file in
// memory, inherited across the exec.
ChainRequest reachable_program(Machine& machine, const ChainRequest& request);

}  // namespace emu
