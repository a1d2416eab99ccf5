// Whole-file copy through a caller's buffer, straight on DOS handles.
#pragma once

#include <cstdint>

#include "dosfile/errors.h"

uint16_t file_copy(const char* source, const char* destination, uint16_t buffer_segment,
                   uint16_t buffer_offset, uint16_t buffer_size);
