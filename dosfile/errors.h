// Status values beyond DOS's own error numbers.
#pragma once

#include <cstdint>

constexpr uint16_t ERR_SHORT_WRITE = 128;  // DOS wrote fewer bytes than asked
