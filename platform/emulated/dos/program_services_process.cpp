// DOS's program services (int 21h 00h, 4Bh, 4Ch, 4Dh, 62h): the ends of a
// program, EXEC of a child with its return code, the prefix's segment.
#include <string>
#include <vector>

#include "dos/program_run.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// 4Bh/03h: the overlay's file at DS:DX loaded at the block's segment,
// relocated by its factor; no prefix, no memory of its own.
void load_overlay(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const std::string path = run.string_at(cpu.get(Reg::ds), cpu.get(Reg::dx));
  const uint16_t segment = far_read16(cpu.get(Reg::es), cpu.get(Reg::bx));
  const uint16_t factor = far_read16(cpu.get(Reg::es), static_cast<uint16_t>(cpu.get(Reg::bx) + 2));
  std::vector<uint8_t> bytes;
  std::string full_path;
  uint16_t error = read_program(run.machine(), path, &bytes, &full_path);
  if (!error) error = load_overlay(run.machine(), bytes, segment, factor);
  if (!error) cpu.code_changed(static_cast<uint32_t>(segment) << 4, static_cast<uint32_t>(bytes.size()));
  run.trace("int 21h/4Bh load overlay",
            Trace::text(path.c_str()) + " segment=" + Trace::hex(segment, 4) +
                " factor=" + Trace::hex(factor, 4),
            Trace::error(error));
  run.result(error);
}

// The two FCBs whose far addresses the parameter block holds at 06h and
// 0Ah: their drive and name. A null address gives a blank FCB rather than
// the bytes of the vector table.
ProgramFcbs exec_fcbs(ProgramRun& run, uint16_t block_segment, uint16_t block) {
  ProgramFcbs fcbs;
  for (size_t i = 0; i < fcbs.size(); ++i) {
    const auto field = static_cast<uint16_t>(block + 6 + 4 * i);
    const uint16_t offset = far_read16(block_segment, field);
    const uint16_t segment = far_read16(block_segment, static_cast<uint16_t>(field + 2));
    if (offset == 0 && segment == 0) continue;
    fcbs[i].drive = *run.at(segment, offset);
    for (uint16_t n = 0; n < fcbs[i].name.size(); ++n) {
      fcbs[i].name[n] = *run.at(segment, static_cast<uint16_t>(offset + 1 + n));
    }
  }
  return fcbs;
}

// 4Bh/00h and 01h: DS:DX the program's path, ES:BX the parameter block
// (the environment's segment, 0 for the parent's, then the command tail's
// and the two FCBs' far addresses). 01h loads without starting and gives
// the child's stack and entry at 0Eh and 12h of the block.
void exec(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t subfunction = run.al();
  if (subfunction == 0x03) return load_overlay(run);
  if (subfunction != 0x00 && subfunction != 0x01) return run.fail(DOS_ERR_FUNCTION);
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
  LoadedProgram loaded;
  const uint16_t error = run.exec(path, tail, environment, subfunction == 0x01 ? &loaded : nullptr,
                                  exec_fcbs(run, block_segment, block));
  run.trace(subfunction == 0x01 ? "int 21h/4Bh load" : "int 21h/4Bh exec",
            Trace::text(path.c_str()) + " tail=" + Trace::text(tail.c_str()), Trace::error(error));
  if (error) return run.fail(error);
  if (subfunction == 0x01) {
    far_write16(block_segment, static_cast<uint16_t>(block + 0x0E), loaded.sp);
    far_write16(block_segment, static_cast<uint16_t>(block + 0x10), loaded.ss);
    far_write16(block_segment, static_cast<uint16_t>(block + 0x12), loaded.ip);
    far_write16(block_segment, static_cast<uint16_t>(block + 0x14), loaded.cs);
    run.succeed();
  }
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
