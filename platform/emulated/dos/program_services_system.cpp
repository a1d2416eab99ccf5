// DOS's drives, directories, vectors, version, clock and memory for
// programs (int 21h 0Eh, 19h, 25h, 2Ah to 2Dh, 30h, 35h, 36h, 39h, 3Bh,
// 47h, 48h to 4Ah).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>

#include "dos/program_run.h"
#include "host_calendar.h"
#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// The drive a DL of 0 (the current one), 1 (A) and so on names, or 0.
char drive_of(ProgramRun& run, uint8_t number) {
  const char letter = number == 0 ? run.machine().files.current_drive()
                                  : static_cast<char>('A' + number - 1);
  ResolvedPath path;
  const std::string root = std::string(1, letter) + ":\\";
  return run.machine().files.resolve(root, PathUse::directory, &path) == 0 ? letter : 0;
}

void set_vector(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const auto entry = static_cast<uint16_t>(run.al() * 4);
  far_write16(0, entry, cpu.get(Reg::dx));
  far_write16(0, static_cast<uint16_t>(entry + 2), cpu.get(Reg::ds));
  run.trace("int 21h/25h set vector",
            "vector=" + Trace::hex(run.al()) + " to=" + Trace::hex(cpu.get(Reg::ds), 4) + ":" +
                Trace::hex(cpu.get(Reg::dx), 4),
            "ok");
}

CalendarTime now(const ProgramRun& run) { return calendar_time(std::time(nullptr) + run.clock_offset); }

void get_date(ProgramRun& run) {
  const CalendarTime t = now(run);
  std::tm day{};
  day.tm_year = t.year - 1900;
  day.tm_mon = t.month - 1;
  day.tm_mday = t.day;
  day.tm_hour = 12;
  std::mktime(&day);
  Cpu& cpu = run.cpu();
  cpu.set(Reg::cx, static_cast<uint16_t>(t.year));
  cpu.set(Reg::dx, static_cast<uint16_t>((t.month << 8) | t.day));
  run.set_al(static_cast<uint8_t>(day.tm_wday));
}

void get_time(ProgramRun& run) {
  const auto clock = std::chrono::system_clock::now();
  const CalendarTime t = now(run);
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() % 1000 / 10;
  Cpu& cpu = run.cpu();
  cpu.set(Reg::cx, static_cast<uint16_t>((t.hour << 8) | t.minute));
  cpu.set(Reg::dx, static_cast<uint16_t>((t.second << 8) | hundredths));
}

// 2Bh and 2Dh move this PC's clock (never the host's): AL 0, or FFh for a
// date or time that does not exist.
void set_clock(ProgramRun& run, bool date) {
  Cpu& cpu = run.cpu();
  CalendarTime t = now(run);
  if (date) {
    t.year = cpu.get(Reg::cx);
    t.month = cpu.get(Reg::dx) >> 8;
    t.day = cpu.get(Reg::dx) & 0xFF;
  } else {
    t.hour = cpu.get(Reg::cx) >> 8;
    t.minute = cpu.get(Reg::cx) & 0xFF;
    t.second = cpu.get(Reg::dx) >> 8;
  }
  const bool valid = date ? (t.year >= 1980 && t.year <= 2099 && t.month >= 1 && t.month <= 12 &&
                             t.day >= 1 && t.day <= 31)
                          : (t.hour < 24 && t.minute < 60 && t.second < 60);
  if (!valid || calendar_time(host_time(t)) != t) {
    run.set_al(0xFF);
    return;
  }
  run.clock_offset = host_time(t) - std::time(nullptr);
  run.set_al(0x00);
  run.update_ticks();
}

// 36h: an image's volume as it is, a host folder's free space in clusters
// of 32 KB; FFFFh in AX for a drive that is not there.
void free_space(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const char letter = drive_of(run, static_cast<uint8_t>(cpu.get(Reg::dx)));
  if (letter == 0) {
    cpu.set(Reg::ax, 0xFFFF);
    return;
  }
  const Medium& medium = run.machine().files.medium(letter, run.machine().files.current_medium(letter));
  if (const std::optional<DiskSpace> space = medium.disk_space()) {
    const auto word = [](uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); };
    cpu.set(Reg::ax, word(space->sectors_per_cluster));
    cpu.set(Reg::bx, word(space->free_clusters));
    cpu.set(Reg::cx, word(space->bytes_per_sector));
    cpu.set(Reg::dx, word(space->total_clusters));
    return;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(medium.origin(), error)) run.unsupported(0x21, 0x36);
  const std::filesystem::space_info space = std::filesystem::space(medium.origin(), error);
  constexpr uint64_t kCluster = 64 * 512;
  const auto clusters = [](uint64_t bytes) {
    return static_cast<uint16_t>(std::min<uint64_t>(bytes / kCluster, 0xFFFF));
  };
  cpu.set(Reg::ax, 64);
  cpu.set(Reg::bx, error ? 0 : clusters(space.available));
  cpu.set(Reg::cx, 512);
  cpu.set(Reg::dx, error ? 0 : clusters(space.capacity));
}

void current_directory(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const char letter = drive_of(run, static_cast<uint8_t>(cpu.get(Reg::dx)));
  if (letter == 0) return run.fail(DOS_ERR_INVALID_DRIVE);
  const std::string directory = run.machine().files.current_directory(letter).substr(1);
  uint8_t* target = run.at(cpu.get(Reg::ds), cpu.get(Reg::si));
  std::copy(directory.begin(), directory.end(), target);
  target[directory.size()] = 0;
  cpu.set(Reg::ax, 0x0100);
  run.succeed();
}

void select_drive(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const auto number = static_cast<uint8_t>(cpu.get(Reg::dx));
  const char letter = drive_of(run, static_cast<uint8_t>(number + 1));
  if (letter != 0) run.machine().files.select_drive(letter);
  run.trace("int 21h/0Eh select drive", "drive=" + std::to_string(number),
            letter != 0 ? "ok" : "no such drive");
  run.set_al(26);  // drives A to Z can be named
}

void allocate(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  uint16_t segment = 0;
  uint16_t largest = 0;
  const uint16_t error = dos_alloc(cpu.get(Reg::bx), &segment, &largest);
  if (error) {
    if (error == DOS_ERR_NO_MEMORY) cpu.set(Reg::bx, largest);
    return run.fail(error);
  }
  far_write16(static_cast<uint16_t>(segment - 1), 1, run.psp());  // the program owns it
  cpu.set(Reg::ax, segment);
  run.succeed();
}

void resize(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  uint16_t largest = 0;
  const uint16_t error = dos_resize(cpu.get(Reg::es), cpu.get(Reg::bx), &largest);
  if (error == DOS_ERR_NO_MEMORY) cpu.set(Reg::bx, largest);
  run.result(error);
}

// 44h beyond 00h, which the file services give: setting a device's
// information (01h), input and output status (06h, 07h), whether a drive
// is removable (08h) or remote (09h). Other subfunctions give error 1.
constexpr uint16_t kInvalidData = 13;

// 4406h: a file is ready until its end, the console while a key waits,
// the other devices always.
bool input_ready(ProgramRun& run, uint8_t handle) {
  if (handle == 0) {
    uint16_t key = 0;
    return run.pending_scan != 0 || run.machine().keyboard.check_key(&key);
  }
  if (run.is_device(handle)) return true;
  uint32_t position = 0;
  uint32_t size = 0;
  if (dos_seek(handle, 1, 0, &position) || dos_seek(handle, 2, 0, &size)) return false;
  dos_seek(handle, 0, position, &position);
  return position < size;
}

void device_control(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint8_t subfunction = run.al();
  if (subfunction == 0x08 || subfunction == 0x09) {
    const char drive = drive_of(run, static_cast<uint8_t>(cpu.get(Reg::bx)));
    if (drive == 0) return run.fail(DOS_ERR_INVALID_DRIVE);
    if (subfunction == 0x08) {
      cpu.set(Reg::ax, drive == 'A' || drive == 'B' ? 0 : 1);  // the diskette drives
    } else {
      cpu.set(Reg::dx, 0);  // local, no device driver of its own
    }
    return run.succeed();
  }
  if (subfunction != 0x01 && subfunction != 0x06 && subfunction != 0x07) {
    return run.fail(DOS_ERR_FUNCTION);
  }
  const uint8_t handle = run.dos_handle(cpu.get(Reg::bx));
  if (handle == ProgramRun::CLOSED) return run.fail(DOS_ERR_BAD_HANDLE);
  if (subfunction == 0x01) {
    if (!run.is_device(handle)) return run.fail(DOS_ERR_FUNCTION);
    if ((cpu.get(Reg::dx) & 0xFF00) != 0) return run.fail(kInvalidData);
    return run.succeed();  // raw or cooked: the console reads the same here
  }
  const bool ready = subfunction == 0x07 || input_ready(run, handle);
  run.set_al(ready ? 0xFF : 0x00);
  run.succeed();
}

// 59h (BX 0): the last error with its class (BH), the action DOS
// suggests (BL) and where it arose (CH), as DOS groups its errors.
void extended_error(ProgramRun& run) {
  struct Kind {
    uint16_t first, last;
    uint8_t error_class, action, locus;
  };
  static constexpr Kind kKinds[] = {
      {1, 1, 7, 4, 1},     // invalid function: the application's
      {2, 3, 8, 3, 2},     // file or path not found
      {4, 4, 1, 4, 1},     // no handle left: out of a resource
      {5, 5, 3, 3, 2},     // access denied: authorization
      {6, 6, 7, 4, 1},     // bad handle
      {7, 7, 6, 5, 5},     // memory blocks destroyed: the system's failure
      {8, 8, 1, 4, 5},     // no memory
      {9, 9, 7, 4, 5},     // not a memory block
      {10, 11, 9, 3, 1},   // bad environment or format
      {12, 12, 7, 4, 1},   // bad access code
      {15, 15, 8, 3, 2},   // no such drive
      {18, 18, 8, 3, 2},   // no more files
      {19, 31, 11, 7, 2},  // the medium's faults: retry after the user acts
      {80, 80, 12, 3, 2},  // the file exists already
  };
  Cpu& cpu = run.cpu();
  Kind kind{0, 0, 13, 4, 1};  // unknown
  for (const Kind& k : kKinds) {
    if (run.last_error >= k.first && run.last_error <= k.last) kind = k;
  }
  cpu.set(Reg::ax, run.last_error);
  cpu.set(Reg::bx, static_cast<uint16_t>((kind.error_class << 8) | kind.action));
  cpu.set(Reg::cx, static_cast<uint16_t>((kind.locus << 8) | (cpu.get(Reg::cx) & 0xFF)));
}

// 33h: BREAK (get 00h, set 01h), the boot drive (05h, C:), the true
// version (06h, as 30h gives); an unknown subfunction gives AL FFh.
void break_state(ProgramRun& run) {
  Cpu& cpu = run.cpu();
  const uint16_t dx = cpu.get(Reg::dx);
  switch (run.al()) {
    case 0x00:
      cpu.set(Reg::dx, static_cast<uint16_t>((dx & 0xFF00) | (run.break_checks_all ? 1 : 0)));
      return;
    case 0x01:
      run.break_checks_all = (dx & 0xFF) != 0;
      return;
    case 0x05:
      cpu.set(Reg::dx, static_cast<uint16_t>((dx & 0xFF00) | 3));
      return;
    case 0x06:
      cpu.set(Reg::bx, 0x0005);
      cpu.set(Reg::dx, 0);
      return;
    default:
      run.set_al(0xFF);
  }
}

}  // namespace

bool dos_system_service(ProgramRun& run, uint8_t function) {
  Cpu& cpu = run.cpu();
  switch (function) {
    case 0x0E:
      select_drive(run);
      return true;
    case 0x19:
      run.set_al(static_cast<uint8_t>(run.machine().files.current_drive() - 'A'));
      return true;
    case 0x25:
      set_vector(run);
      return true;
    case 0x33:
      break_state(run);
      return true;
    case 0x59:
      if (cpu.get(Reg::bx) != 0) return false;
      extended_error(run);
      return true;
    case 0x44:
      if (run.al() == 0x00) return false;  // the file services' own
      device_control(run);
      return true;
    case 0x35: {
      const auto entry = static_cast<uint16_t>(run.al() * 4);
      cpu.set(Reg::bx, far_read16(0, entry));
      cpu.set(Reg::es, far_read16(0, static_cast<uint16_t>(entry + 2)));
      return true;
    }
    case 0x2A:
      get_date(run);
      return true;
    case 0x2B:
      set_clock(run, true);
      return true;
    case 0x2C:
      get_time(run);
      return true;
    case 0x2D:
      set_clock(run, false);
      return true;
    case 0x30:  // DOS 5.00, no OEM, no serial number
      cpu.set(Reg::ax, 0x0005);
      cpu.set(Reg::bx, 0xFF00);
      cpu.set(Reg::cx, 0);
      return true;
    case 0x36:
      free_space(run);
      return true;
    case 0x39:
      run.result(dos_make_dir(run.string_at(cpu.get(Reg::ds), cpu.get(Reg::dx)).c_str()));
      return true;
    case 0x3B:
      run.result(dos_change_dir(run.string_at(cpu.get(Reg::ds), cpu.get(Reg::dx)).c_str()));
      return true;
    case 0x47:
      current_directory(run);
      return true;
    case 0x48:
      allocate(run);
      return true;
    case 0x49:
      run.result(dos_free(cpu.get(Reg::es)));
      return true;
    case 0x4A:
      resize(run);
      return true;
    default:
      return false;
  }
}

}  // namespace emu
