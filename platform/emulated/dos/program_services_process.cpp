// DOS's program services (int 21h 00h, 4Bh, 4Ch, 4Dh, 62h): the ends of a
// program, EXEC of a child with its return code, the prefix's segment.
#include <string>

#include "dos/program_run.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// 4Bh/00h: DS:DX the program's path, ES:BX the parameter block (the
// environment's segment, 0 for the parent's, then the command tail's far
// address).
void exec(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  if (run.al() != 0x00) run.unsupported(0x21, 0x4B);
  const std::string path = run.string_at(cpu.get(Reg::ds), cpu.get(Reg::dx));
  const uint16_t block_segment = cpu.get(Reg::es);
  const uint16_t block = cpu.get(Reg::bx);
  const uint16_t environment = far_read16(block_segment, block);
  const uint16_t tail_offset = far_read16(block_segment, static_cast<uint16_t>(block + 2));
  const uint16_t tail_segment = far_read16(block_segment, static_cast<uint16_t>(block + 4));
  const uint8_t length = std::min<uint8_t>(*run.at(tail_segment, tail_offset), 126);
  std::string tail;
  for (uint8_t i = 0; i < length; ++i) {
    tail += static_cast<char>(*run.at(tail_segment, static_cast<uint16_t>(tail_offset + 1 + i)));
  }
  const uint16_t error = run.exec(path, tail, environment);
  run.trace("int 21h/4Bh exec", Trace::text(path.c_str()) + " tail=" + Trace::text(tail.c_str()),
            Trace::error(error));
  if (error) run.fail(error);
}

}  // namespace

bool dos_process_service(ProgramRun& run, uint8_t function) {
  Cpu& cpu = run.cpu();
  switch (function) {
    case 0x00:
      run.trace("int 21h/00h end", "", "ended");
      run.terminate(0);
      return true;
    case 0x4C:
      run.trace("int 21h/4Ch end", "status=" + std::to_string(run.al()), "ended");
      run.terminate(run.al());
      return true;
    case 0x4B:
      exec(run);
      return true;
    case 0x4D:
      cpu.set(Reg::ax, run.child_return);
      run.child_return = 0;
      run.succeed();
      return true;
    case 0x62:
      cpu.set(Reg::bx, run.psp());
      return true;
    default:
      return false;
  }
}

}  // namespace emu
