// DOS's console for programs (int 21h 01h, 02h, 06h to 0Ch): keys from the
// BIOS keyboard, characters through the video BIOS's teletype, Ctrl-C to
// int 23h in the calls that check for it.
#include "bios/bios_text.h"
#include "dos/program_run.h"
#include "machine.h"

namespace emu {

namespace {

constexpr uint8_t kControlC = 0x03;

// A key's character; a key without one gives 0 now and its scan code at
// the next read, as DOS's console does.
uint8_t read_character(ProgramRun& run) {
  if (run.pending_scan != 0) {
    const uint8_t scan = run.pending_scan;
    run.pending_scan = 0;
    return scan;
  }
  const uint16_t key = run.console_key();
  if (key == BiosKeyboard::CTRL_BREAK) {  // read as Ctrl-C, once
    run.break_word_read();
    return kControlC;
  }
  const auto character = static_cast<uint8_t>(key);
  if (character == 0 || character == 0xE0) {
    run.pending_scan = static_cast<uint8_t>(key >> 8);
    return 0;
  }
  return character;
}

// 0Ah: a line into the buffer at DS:DX (its size first), ended by CR.
bool read_line(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  uint8_t* buffer = run.at(cpu.get(Reg::ds), cpu.get(Reg::dx));
  const uint8_t room = buffer[0];
  if (room == 0) return true;
  uint8_t length = 0;
  for (;;) {
    const uint8_t c = read_character(run);
    if (c == kControlC) return run.control_c();
    if (c == 0x0D) break;
    if (c == 0) {
      run.pending_scan = 0;  // an editing key: not kept
    } else if (c == 0x08) {
      if (length > 0) {
        --length;
        for (uint8_t erase : {uint8_t{0x08}, uint8_t{' '}, uint8_t{0x08}}) run.console_write(erase);
      }
    } else if (length + 1 < room) {
      buffer[2 + length++] = c;
      run.console_write(c);
    } else {
      run.console_write(0x07);
    }
  }
  buffer[2 + length] = 0x0D;
  buffer[1] = length;
  run.console_write(0x0D);
  return true;
}

bool key_ready(ProgramRun& run) {
  if (run.pending_scan != 0) return true;
  uint16_t key = 0;
  return run.machine().keyboard.check_key(&key);
}

bool console_function(ProgramRun& run, uint8_t function) {
  Cpu& cpu = run.cpu();
  switch (function) {
    case 0x01:
    case 0x08: {
      const uint8_t c = read_character(run);
      if (c == kControlC) return run.control_c();
      if (function == 0x01) run.console_write(c);
      run.set_al(c);
      return true;
    }
    case 0x07:
      run.set_al(read_character(run));
      return true;
    case 0x06: {
      const auto dl = static_cast<uint8_t>(cpu.get(Reg::dx));
      if (dl != 0xFF) {
        run.console_write(dl);
        return true;
      }
      const bool ready = key_ready(run);
      cpu.set_zero(!ready);
      run.set_al(ready ? read_character(run) : 0);
      return true;
    }
    case 0x0A:
      return read_line(run);
    default:
      return false;
  }
}

}  // namespace

void ProgramRun::console_write(uint8_t character) {
  if (character == '\t') {
    do {
      bios_teletype(machine_, ' ');
    } while (machine_.video.cursor().column % 8 != 0);
    return;
  }
  bios_teletype(machine_, character);
}

uint16_t ProgramRun::console_key() { return machine_.keyboard.wait_key(); }

bool dos_console_service(ProgramRun& run, uint8_t function) {
  Cpu& cpu = run.cpu();
  switch (function) {
    case 0x01:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0A:
      return console_function(run, function);
    case 0x02:
      run.console_write(static_cast<uint8_t>(cpu.get(Reg::dx)));
      return true;
    case 0x09: {  // up to the '$', within the segment
      const uint16_t segment = cpu.get(Reg::ds);
      auto offset = cpu.get(Reg::dx);
      for (unsigned n = 0; n < 0x10000 && *run.at(segment, offset) != '$'; ++n, ++offset) {
        run.console_write(*run.at(segment, offset));
      }
      run.set_al('$');
      return true;
    }
    case 0x0B: {
      const bool ready = key_ready(run);
      uint16_t key = 0;
      if (ready && run.pending_scan == 0 && run.machine().keyboard.check_key(&key) &&
          (static_cast<uint8_t>(key) == kControlC || key == BiosKeyboard::CTRL_BREAK)) {
        run.machine().keyboard.wait_key();
        if (key == BiosKeyboard::CTRL_BREAK) run.break_word_read();
        return run.control_c();
      }
      run.set_al(ready ? 0xFF : 0x00);
      return true;
    }
    case 0x0C: {
      run.machine().keyboard.clear();
      run.pending_scan = 0;
      const uint8_t then = run.al();
      if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
        return console_function(run, then);
      }
      run.set_al(0);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace emu
