// The processor emulation library is loaded on the first uc_open, not at
// start (see processor_library.cpp).
#pragma once

namespace emu {

// Whether the process has the library loaded: false until a program is run
// on the processor.
bool processor_library_loaded();

}  // namespace emu
