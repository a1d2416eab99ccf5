// The system's statics as the program loads them, kept at start-up and put
// back before each fuzz input, so that every input runs as a fresh program
// would.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "codec/lzw.h"
#include "codec/packed.h"
#include "codec/rle.h"
#include "dosfile/channel.h"
#include "dosfile/mem_block.h"
#include "input/field.h"
#include "installer/install_state.h"
#include "screen/adapter.h"
#include "screen/output.h"

namespace fuzzstate {

// Each default initialiser reads its global at the moment an object is built, so building a
// LoadState is what takes the copy. std::to_array turns the built-in tables into std::array, which
// can be held and copied as values. A field added here needs its own line in restore_load_state.
struct LoadState {
  InstallRun install = install_state;
  std::array<FileChannel, CHANNEL_MAX> channels = std::to_array(channel_table);
  uint16_t open_channels = channel_open_count;
  bool block_cut = mem_own_block_cut;
  uint16_t read_pending = lzw_read_pending;
  uint16_t write_pending = lzw_write_pending;
  RleState rle = rle_state;
  PackedError error = packed_last_error;
  ScreenState screen = scr_state;
  OutputVector output = scr_output;
  std::array<uint8_t, 8> colour_attrs = std::to_array(scr_colour_attrs);
  std::array<uint8_t, 8> mono_attrs = std::to_array(scr_mono_attrs);
  FieldState field = field_state;
};

// The copy is made on the first call and is the same one ever after, so that first call has to
// come before anything changes the statics.
inline const LoadState& load_state() {
  static const LoadState state;
  return state;
}

// Should this be the first use of load_state, the copy is taken here and written straight back,
// changing nothing. The tables go back through std::copy because built-in arrays cannot be
// assigned.
inline void restore_load_state() {
  const LoadState& load = load_state();
  install_state = load.install;
  std::copy(load.channels.begin(), load.channels.end(), channel_table);
  channel_open_count = load.open_channels;
  mem_own_block_cut = load.block_cut;
  lzw_read_pending = load.read_pending;
  lzw_write_pending = load.write_pending;
  rle_state = load.rle;
  packed_last_error = load.error;
  scr_state = load.screen;
  scr_output = load.output;
  std::copy(load.colour_attrs.begin(), load.colour_attrs.end(), scr_colour_attrs);
  std::copy(load.mono_attrs.begin(), load.mono_attrs.end(), scr_mono_attrs);
  field_state = load.field;
}

}  // namespace fuzzstate
