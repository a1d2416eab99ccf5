// The BIOS services for programs on the processor: video (int 10h), the
// equipment word and memory size (11h, 12h), the keyboard (16h) and the
// clock (1Ah), over the emulated BIOS that the hosted system calls through
// the seam.
#include <ctime>

#include "bios/bios_text.h"
#include "dos/program_run.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

uint8_t low(uint16_t word) { return static_cast<uint8_t>(word); }
uint8_t high(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// Returns false for a function it does not provide. The registers are read up front, before a case
// overwrites them.
bool video(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  Machine& machine = run.machine();
  const uint16_t cx = cpu.get(Reg::cx);
  const uint16_t dx = cpu.get(Reg::dx);
  const uint16_t bx = cpu.get(Reg::bx);
  switch (run.ah()) {
    case 0x00:
      // Bit 7 is dropped, so 83h asks for mode 3, and the screen is cleared just the same.
      bios_set_video_mode(run.al() & 0x7F);
      return true;
    case 0x01:
      bios_set_cursor_type(high(cx), low(cx));
      return true;
    case 0x02:
      bios_set_cursor_position(high(dx), low(dx));
      return true;
    case 0x03: {
      // Read through cursor(), so a program's query reaches neither the call log nor the trace.
      // Row 5, column 10 comes back as 050Ah in DX.
      const CursorState cursor = machine.video.cursor();
      cpu.set(Reg::dx, static_cast<uint16_t>((cursor.row << 8) | cursor.column));
      cpu.set(Reg::cx, static_cast<uint16_t>((cursor.start << 8) | cursor.end));
      return true;
    }
    case 0x05:  // page 0 is the only one this BIOS shows
      return run.al() == 0;
    case 0x06:
    case 0x07:
      // CH and CL give the top left corner, DH and DL the bottom right, in the order of
      // TextWindow's fields.
      bios_scroll(machine, {high(cx), low(cx), high(dx), low(dx)}, run.al(), run.ah() == 0x06,
                  high(bx));
      return true;
    case 0x08:
      cpu.set(Reg::ax, bios_read_cell(machine));
      return true;
    case 0x09:
    case 0x0A:
      // 0Ah leaves the attributes alone, so BL matters for 09h only.
      bios_write_cells(machine, run.al(), low(bx), cx, run.ah() == 0x0A);
      return true;
    case 0x0E:
      bios_teletype(machine, run.al());
      return true;
    case 0x0F:
      // AH is the column count and AL the mode, 5003h in mode 3. BH becomes 0 for the page, while
      // BL is kept.
      cpu.set(Reg::ax, static_cast<uint16_t>((BiosVideo::COLS << 8) | machine.video.mode()));
      cpu.set(Reg::bx, static_cast<uint16_t>(bx & 0x00FF));
      return true;
    default:
      return false;
  }
}

bool keyboard(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  switch (run.ah()) {
    case 0x00:
    case 0x10:
      cpu.set(Reg::ax, bios_key_wait());
      return true;
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      const bool ready = bios_key_check(&key);
      // AX changes only when a key is ready; the zero flag set tells the program there is none.
      if (ready) cpu.set(Reg::ax, key);
      cpu.set_zero(!ready);
      return true;
    }
    case 0x02:
    case 0x12:
      // AL gets the shift flags from 0040:0017, and AH stays as it was.
      cpu.set(Reg::ax, static_cast<uint16_t>((cpu.get(Reg::ax) & 0xFF00) |
                                             far_read8(BiosVideo::BIOS_DATA, 0x17)));
      return true;
    default:
      return false;
  }
}

// Packs two decimal digits into a byte, 59 as 59h; the value must be 0 to 99.
uint8_t bcd(int value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }

bool clock(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  switch (run.ah()) {
    case 0x00:
      // Must come before the reads, so that the tick count in memory is current. CX takes its high
      // word and DX its low word.
      run.update_ticks();
      cpu.set(Reg::cx, far_read16(BiosVideo::BIOS_DATA, 0x6E));
      cpu.set(Reg::dx, far_read16(BiosVideo::BIOS_DATA, 0x6C));
      run.set_al(0);
      return true;
    case 0x02:
    case 0x04: {
      // The offset, in seconds, shifts the program's clock without touching the host's.
      const std::time_t now = std::time(nullptr) + run.clock_offset;
      std::tm local{};
      localtime_r(&now, &local);
      if (run.ah() == 0x02) {
        cpu.set(Reg::cx, static_cast<uint16_t>((bcd(local.tm_hour) << 8) | bcd(local.tm_min)));
        cpu.set(Reg::dx, static_cast<uint16_t>(bcd(local.tm_sec) << 8));
      } else {
        const int year = local.tm_year + 1900;
        // The year 2024 gives 2024h. tm_mon counts from 0, so 5 March gives 0305h in DX.
        cpu.set(Reg::cx, static_cast<uint16_t>((bcd(year / 100) << 8) | bcd(year % 100)));
        cpu.set(Reg::dx, static_cast<uint16_t>((bcd(local.tm_mon + 1) << 8) | bcd(local.tm_mday)));
      }
      cpu.set_carry(false);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Picks the service by interrupt number and passes on its answer; false means nothing here handled
// the call.
bool bios_program_service(ProgramRun& run, uint8_t vector) {
  Cpu& cpu = run.cpu();
  switch (vector) {
    case 0x10:
      return video(run);
    case 0x11:
      cpu.set(Reg::ax, far_read16(BiosVideo::BIOS_DATA, BiosVideo::EQUIPMENT));
      return true;
    case 0x12:
      // The word at 0040:0013 is the memory size in kilobytes.
      cpu.set(Reg::ax, far_read16(BiosVideo::BIOS_DATA, 0x13));
      return true;
    case 0x16:
      return keyboard(run);
    case 0x1A:
      return clock(run);
    default:
      return false;
  }
}

}  // namespace emu
