// The attribute bits an entry keeps on a medium, the ones a program may
// set: read-only, hidden, system and archive. The directory and volume
// bits come from what the entry is.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace emu {

constexpr uint8_t kept_attributes =
    DOS_ATTR_READ_ONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

}  // namespace emu
