// What the start-up records, and the program's own entry point.
#pragma once

#include <cstdint>

extern "C" uint16_t native_prefix_segment;
extern "C" uint16_t native_data_segment;

// The start and end of the program's memory image: its data segment from
// offset 0 up to the top of the stack.
extern "C" char __stack_top[];

// Each program defines this; start-up calls it with the argument list and
// ends the program with its result.
int native_main(int argc, const char* const* argv);
