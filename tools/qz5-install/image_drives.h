// Hard-disk drives on disk images: read in when the machine is set up,
// written back when the run ends normally or the installer is about to
// chain, and a setup program inside an image started from memory.
#pragma once

#include "machine.h"

namespace launcher {

// Gives each hard-disk drive whose medium is a file an image medium read
// from it. Throws OptionsError naming the image when it cannot be used.
void attach_hard_disk_images(emu::MachineConfig& config);

// Waits for the checks of the images that attach_hard_disk_images began.
// Throws OptionsError naming a damaged image.
void check_hard_disk_images(emu::Machine& machine);

// Writes every changed image back. Throws emu::ImageWriteError on the
// first that cannot be written (each is whole or untouched).
void write_back_images(emu::Machine& machine);

// The request, with the program's host path made one the host can start
// when the program lies inside an image (a file in memory, inherited).
emu::ChainRequest reachable_program(emu::Machine& machine, const emu::ChainRequest& request);

}  // namespace launcher
