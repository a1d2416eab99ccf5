// Random keys into the field editor over random field setups, ending with
// Esc. The editor must return, write nothing outside the caller's buffer
// (the buffer is exactly length + 1 bytes, so the sanitizer sees any stray
// byte), leave the buffer terminated, and leave every cell of video memory
// but the field's own as it was: a message's status row is put back.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "input/field.h"
#include "machine.h"
#include "platform/pc.h"
#include "screen/adapter.h"
#include "screen/output.h"

namespace {

// The system's statics as the program loads them, put back before each run.
const ScreenState load_screen_state = scr_state;
const OutputVector load_output = scr_output;
const FieldState load_field_state = field_state;
const std::array<uint8_t, 8> load_colour_attrs = std::to_array(scr_colour_attrs);
const std::array<uint8_t, 8> load_mono_attrs = std::to_array(scr_mono_attrs);

void reset_statics() {
  scr_state = load_screen_state;
  scr_output = load_output;
  field_state = load_field_state;
  std::copy(load_colour_attrs.begin(), load_colour_attrs.end(), scr_colour_attrs);
  std::copy(load_mono_attrs.begin(), load_mono_attrs.end(), scr_mono_attrs);
}

constexpr uint32_t VIDEO_START = 0xB0000;
constexpr uint32_t VIDEO_END = 0xC0000;
// Enough to fill the widest field and go on past it; every refused key
// sounds the speaker's busy-wait, so longer runs of keys only slow the runs.
constexpr std::size_t MAX_KEYS = 100;

const uint16_t special_keys[] = {
    KEY_LEFT,  KEY_RIGHT, KEY_HOME, KEY_END,  KEY_DEL, KEY_INS, KEY_CTRL_END, KEY_BACKSPACE,
    KEY_ENTER, KEY_TAB,   KEY_UP,   KEY_DOWN, 0x0F00,  0x000F,  0x0014,       0x0015,
    '.',       '-',       '+',      ' ',      '0',     '9',     0x3B00,       0x0000,
    0x4900,    0x5100,    'a',      0x00FF,   0x0080,  '5',     '1',          0x0E08,
};

const uint8_t type_letters[] = {'N', 'Z', 'B', 'S', 'C', 'n', 's', 'b'};
const uint8_t sign_letters[] = {'N', 'n', 'Y', '-'};
const uint8_t init_letters[] = {'I', 'i', 'U', 'u'};

template <std::size_t N>
uint8_t pick(FuzzedDataProvider& data, const uint8_t (&letters)[N]) {
  uint8_t choice = data.ConsumeIntegral<uint8_t>();
  return choice < 0xF0 ? letters[choice % N] : choice;
}

uint16_t next_key(FuzzedDataProvider& data) {
  uint8_t byte = data.ConsumeIntegral<uint8_t>();
  if (byte < 0x20) return special_keys[byte];
  if (byte >= 0xF8) return data.ConsumeIntegral<uint16_t>();
  return byte;
}

// What video memory holds before each run: no two neighbouring bytes alike.
const std::vector<uint8_t>& video_pattern() {
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> bytes(VIDEO_END - VIDEO_START);
    for (uint32_t at = 0; at < bytes.size(); ++at) {
      bytes[at] = static_cast<uint8_t>(at * 7 + (at >> 9));
    }
    return bytes;
  }();
  return pattern;
}

// One machine per adapter kind is kept while inputs keep to it; the system's
// statics are put back before each run, so the screen is set up afresh.
emu::Machine& machine_for(uint8_t choice) {
  static std::unique_ptr<emu::Machine> machine;
  const emu::Adapter adapters[] = {emu::Adapter::mono, emu::Adapter::cga, emu::Adapter::ega};
  emu::Adapter adapter = adapters[choice % 3];
  if (!machine || machine->config().adapter != adapter) {
    machine.reset();
    emu::MachineConfig config;
    config.adapter = adapter;
    machine = std::make_unique<emu::Machine>(config);
  }
  machine->keyboard.clear();
  machine->ports.clear_history();
  return *machine;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  emu::Machine& machine = machine_for(data.ConsumeIntegral<uint8_t>());
  reset_statics();
  uint16_t segment = scr_detect();
  uint8_t* video = machine.memory.data() + VIDEO_START;
  std::memcpy(video, video_pattern().data(), VIDEO_END - VIDEO_START);

  auto row = static_cast<uint8_t>(1 + data.ConsumeIntegral<uint8_t>() % 25);
  auto column = static_cast<uint8_t>(1 + data.ConsumeIntegral<uint8_t>() % 80);
  auto length = static_cast<uint16_t>(1 + data.ConsumeIntegral<uint8_t>() % (81 - column));
  uint8_t type = pick(data, type_letters);
  uint8_t sign = pick(data, sign_letters);
  auto decimals = static_cast<uint8_t>(data.ConsumeIntegral<uint8_t>() % 10);
  uint8_t init = pick(data, init_letters);
  std::unique_ptr<char[]> buffer(new char[length + 1]);
  for (uint16_t i = 0; i <= length; ++i) {
    buffer[i] = static_cast<char>(data.ConsumeIntegral<uint8_t>());
  }
  buffer[std::min<uint16_t>(length, data.ConsumeIntegral<uint8_t>())] = '\0';

  std::size_t key_count = 0;
  while (data.remaining_bytes() > 0 && key_count++ < MAX_KEYS) {
    machine.keyboard.push(next_key(data));
  }
  machine.keyboard.push(0x011B);  // Esc

  field_edit(row, column, length, type, sign, decimals, buffer.get(), init);

  check(buffer[length] == '\0');
  check(field_state.msg_shown == 0);
  check(machine.ports.interrupts_enabled());
  bool secret = (type & 0x5F) == 'S';
  uint8_t idle = scr_map_colour('N');
  // Offsets into the video window B000:0000 to BFFF:000F.
  uint32_t field_start =
      (static_cast<uint32_t>(segment) << 4) - VIDEO_START + (row - 1) * 160u + (column - 1) * 2u;
  uint32_t field_end = field_start + length * 2u;
  const uint8_t* before = video_pattern().data();
  check(std::memcmp(video, before, field_start) == 0);
  check(std::memcmp(video + field_end, before + field_end, VIDEO_END - VIDEO_START - field_end) ==
        0);
  for (uint16_t slot = 0; slot < length; ++slot) {
    uint8_t shown = secret ? 0 : static_cast<uint8_t>(buffer[slot]);
    check(video[field_start + slot * 2u] == shown);
    check(video[field_start + slot * 2u + 1] == idle);
  }
  return 0;
}
