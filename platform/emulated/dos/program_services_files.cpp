// DOS's files and handles for programs (int 21h 3Ch to 46h, 4Eh, 4Fh, 57h,
// 5Bh, the transfer area 1Ah and 2Fh): the registers onto the seam's DOS
// services, through the program's own handle table; deleting, renaming
// and removing directories (41h, 56h, 3Ah) straight onto the machine's
// DOS files, which only programs ask for.
#include <string>

#include "dos/dos_dates.h"
#include "dos/program_run.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

constexpr uint16_t kFileExists = 80;

std::string name_at_dx(ProgramRun& run) {
  return run.string_at(run.cpu().get(Reg::ds), run.cpu().get(Reg::dx));
}

// A new DOS handle into the program's table, or the error.
void give_handle(ProgramRun& run, uint16_t error, uint16_t handle, const std::string& name) {
  if (error) {
    run.fail(error);
    return;
  }
  const int slot = run.take_slot(static_cast<uint8_t>(handle));
  if (slot < 0) {
    dos_close(handle);
    run.fail(DOS_ERR_TOO_MANY_OPEN);
    return;
  }
  run.open_names[handle] = name;
  run.cpu().set(Reg::ax, static_cast<uint16_t>(slot));
  run.succeed();
}

void create(ProgramRun& run, bool only_new) {
  const std::string name = name_at_dx(run);
  uint16_t attributes = 0;
  if (only_new && dos_get_attributes(name.c_str(), &attributes) == 0) {
    run.fail(kFileExists);
    return;
  }
  uint16_t handle = 0;
  const uint16_t error = dos_create(name.c_str(), run.cpu().get(Reg::cx), &handle);
  give_handle(run, error, handle, name);
}

void open(ProgramRun& run) {
  const uint8_t access = run.al() & 0x07;  // the sharing bits do not apply here
  if (access > DOS_ACCESS_READ_WRITE) {
    run.fail(DOS_ERR_BAD_ACCESS);
    return;
  }
  const std::string name = name_at_dx(run);
  uint16_t handle = 0;
  const uint16_t error = dos_open(name.c_str(), access, &handle);
  give_handle(run, error, handle, name);
}

// Standard input is the console's line, as 0Ah reads it, with CR LF.
void read_console(ProgramRun& run, uint16_t count) {
  Cpu& cpu = run.cpu();
  constexpr size_t kLine = 127;  // as long as a line of 0Ah
  const uint16_t ds = cpu.get(Reg::ds);
  const uint16_t dx = cpu.get(Reg::dx);
  uint16_t moved = 0;
  std::string text;
  for (;;) {
    const uint16_t key = run.console_key();
    const auto c = static_cast<uint8_t>(key);
    if (c == 0x03) {
      run.control_c();
      return;
    }
    if (c == 0x0D) break;
    if (c == 0x08) {
      if (!text.empty()) {
        text.pop_back();
        for (uint8_t erase : {uint8_t{0x08}, uint8_t{' '}, uint8_t{0x08}}) run.console_write(erase);
      }
    } else if (c != 0 && text.size() < kLine) {
      text += static_cast<char>(c);
      run.console_write(c);
    }
  }
  run.console_write(0x0D);
  run.console_write(0x0A);
  text += "\r\n";
  for (char c : text) {
    if (moved == count) break;
    *run.at(ds, static_cast<uint16_t>(dx + moved++)) = static_cast<uint8_t>(c);
  }
  cpu.set(Reg::ax, moved);
  run.succeed();
}

void read(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  if (handle == 0) return read_console(run, cpu.get(Reg::cx));
  uint16_t moved = 0;
  const uint16_t error = dos_read(handle, cpu.get(Reg::ds), cpu.get(Reg::dx), cpu.get(Reg::cx), &moved);
  if (!error) cpu.set(Reg::ax, moved);
  // The bytes may be code (an overlay): none of what was there before runs.
  run.cpu().code_changed((static_cast<uint32_t>(cpu.get(Reg::ds)) << 4) + cpu.get(Reg::dx), moved);
  run.result(error);
}

void write(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  const uint16_t count = cpu.get(Reg::cx);
  if (run.is_device(handle)) {
    // The console takes standard output and error; the others take all.
    // Standard output is also the program's output for the host, as the
    // hosted installer's is (qz5-install writes it out after the run).
    std::string text;  // within the segment, as DOS takes it
    for (uint16_t i = 0; i < count; ++i) {
      text += static_cast<char>(*run.at(cpu.get(Reg::ds), static_cast<uint16_t>(cpu.get(Reg::dx) + i)));
    }
    if (handle == 1 || handle == 2) {
      for (char c : text) run.console_write(static_cast<uint8_t>(c));
    }
    if (handle == 1) {
      std::erase(text, '\r');  // host lines end in LF alone
      run.machine().program.print(text);
    }
    cpu.set(Reg::ax, count);
    return run.succeed();
  }
  uint16_t moved = 0;
  const uint16_t error = dos_write(handle, cpu.get(Reg::ds), cpu.get(Reg::dx), count, &moved);
  if (!error) cpu.set(Reg::ax, moved);
  run.result(error);
}

void seek(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  const uint32_t distance = (static_cast<uint32_t>(cpu.get(Reg::cx)) << 16) | cpu.get(Reg::dx);
  uint32_t position = 0;
  const uint16_t error = dos_seek(handle, run.al(), distance, &position);
  if (!error) {
    cpu.set(Reg::ax, static_cast<uint16_t>(position));
    cpu.set(Reg::dx, static_cast<uint16_t>(position >> 16));
  }
  run.result(error);
}

void attributes(ProgramRun& run) {
  const std::string name = name_at_dx(run);
  if (run.al() == 0) {
    uint16_t value = 0;
    const uint16_t error = dos_get_attributes(name.c_str(), &value);
    if (!error) run.cpu().set(Reg::cx, value);
    return run.result(error);
  }
  if (run.al() == 1) return run.result(dos_set_attributes(name.c_str(), run.cpu().get(Reg::cx)));
  run.fail(DOS_ERR_FUNCTION);
}

// 44h/00h: what a handle is. Devices: bit 7, and standard input and output
// bits 0 and 1 for the console; files: their drive (0 for A) and bit 6
// while nothing was written.
void device_information(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  if (run.al() != 0x00) run.unsupported(0x21, 0x44);
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  uint16_t info = 0x0040;
  if (run.is_device(handle)) {
    info = handle <= 2 ? 0x80D3 : 0x80C0;
  } else {
    ResolvedPath path;
    if (run.machine().files.resolve(run.open_names[handle], PathUse::file, &path) == 0) {
      info = static_cast<uint16_t>(0x0040 | (path.drive - 'A'));
    }
  }
  cpu.set(Reg::dx, info);
  cpu.set(Reg::ax, info);
  run.succeed();
}

void file_time(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  if (run.al() == 1) {
    return run.result(dos_set_file_time(handle, cpu.get(Reg::cx), cpu.get(Reg::dx)));
  }
  if (run.al() != 0) return run.fail(DOS_ERR_FUNCTION);
  ResolvedPath path;
  if (run.is_device(handle) ||
      run.machine().files.resolve(run.open_names[handle], PathUse::file, &path) != 0) {
    return run.fail(DOS_ERR_BAD_HANDLE);
  }
  const dosdate::Words words = dosdate::from_host(path.entry.modified);
  cpu.set(Reg::cx, words.time);
  cpu.set(Reg::dx, words.date);
  run.trace("int 21h/5700h file time", "handle=" + std::to_string(handle),
            "time=" + Trace::hex(words.time, 4) + " date=" + Trace::hex(words.date, 4));
  run.succeed();
}

// 41h, 56h and 3Ah: each traced as the seam's services are.
void remove_file(ProgramRun& run) {
  const std::string name = name_at_dx(run);
  const uint16_t error = run.machine().files.remove_file(name.c_str());
  run.trace("int 21h/41h delete", Trace::text(name.c_str()), Trace::error(error));
  run.result(error);
}

void rename(ProgramRun& run) {
  const std::string name = name_at_dx(run);
  const std::string new_name = run.string_at(run.cpu().get(Reg::es), run.cpu().get(Reg::di));
  const uint16_t error = run.machine().files.rename(name.c_str(), new_name.c_str());
  run.trace("int 21h/56h rename", Trace::text(name.c_str()) + " to " + Trace::text(new_name.c_str()),
            Trace::error(error));
  run.result(error);
}

void remove_dir(ProgramRun& run) {
  const std::string name = name_at_dx(run);
  const uint16_t error = run.machine().files.remove_dir(name.c_str());
  run.trace("int 21h/3Ah remove directory", Trace::text(name.c_str()), Trace::error(error));
  run.result(error);
}

}  // namespace

bool dos_file_service(ProgramRun& run, uint8_t function) {
  Cpu& cpu = run.cpu();
  switch (function) {
    case 0x1A:
      run.set_dta(cpu.get(Reg::ds), cpu.get(Reg::dx));
      return true;
    case 0x2F:
      cpu.set(Reg::es, run.dta_segment);
      cpu.set(Reg::bx, run.dta_offset);
      return true;
    case 0x3A:
      remove_dir(run);
      return true;
    case 0x3C:
      create(run, false);
      return true;
    case 0x5B:
      create(run, true);
      return true;
    case 0x3D:
      open(run);
      return true;
    case 0x3E:
      run.result(run.close_handle(cpu.get(Reg::bx)));
      return true;
    case 0x3F:
      read(run);
      return true;
    case 0x40:
      write(run);
      return true;
    case 0x41:
      remove_file(run);
      return true;
    case 0x42:
      seek(run);
      return true;
    case 0x43:
      attributes(run);
      return true;
    case 0x44:
      device_information(run);
      return true;
    case 0x45:
      run.result(run.duplicate(cpu.get(Reg::bx), -1));
      return true;
    case 0x46:
      run.result(run.duplicate(cpu.get(Reg::bx), cpu.get(Reg::cx)));
      return true;
    case 0x4E:
      run.set_dta(run.dta_segment, run.dta_offset);
      run.result(dos_find_first(name_at_dx(run).c_str(), cpu.get(Reg::cx)));
      return true;
    case 0x4F:
      run.result(dos_find_next());
      return true;
    case 0x56:
      rename(run);
      return true;
    case 0x57:
      file_time(run);
      return true;
    default:
      return false;
  }
}

}  // namespace emu
