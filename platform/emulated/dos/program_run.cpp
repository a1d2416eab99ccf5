#include "dos/program_run.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdio>

#include "machine.h"
#include "platform/pc.h"

namespace emu {

namespace {

// The registers a parent keeps across its child's run.
constexpr Reg kSaved[] = {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp,
                          Reg::sp, Reg::ip, Reg::flags, Reg::cs, Reg::ds, Reg::es, Reg::ss};

void tick_callback(void* run) { static_cast<ProgramRun*>(run)->tick(); }

constexpr uint16_t kBreakReturnStub = 0x0494;
constexpr uint8_t kBreakReturnVector = 0xF1;

// Thrown out of a service when the run is to stop: the processor stops
// and the outcome says why.
struct Unsupported : CpuFault {
  using CpuFault::CpuFault;
};

}  // namespace

ProgramRun::ProgramRun(Machine& machine)
    : machine_(machine), cpu_(machine, *this), keyboard_port_(machine.keyboard) {
  install_critical_stubs();
  *at(Cpu::ROM_SEGMENT, kBreakReturnStub) = 0xCD;  // int F1h, met on a Ctrl-C handler's return
  *at(Cpu::ROM_SEGMENT, kBreakReturnStub + 1) = kBreakReturnVector;
  // The BIOS's own words that programs read: the memory size in KB, no
  // keyboard shift keys down.
  const uint16_t kb = static_cast<uint16_t>(machine.dos_memory.top() / 64);
  machine.memory.at(BiosVideo::BIOS_DATA, 0x13) = static_cast<uint8_t>(kb);
  machine.memory.at(BiosVideo::BIOS_DATA, 0x14) = static_cast<uint8_t>(kb >> 8);
  machine.memory.at(BiosVideo::BIOS_DATA, 0x17) = 0;
  update_ticks();
  outer_timer_ = machine.keyboard.set_timer(this);
}

ProgramRun::~ProgramRun() { machine_.keyboard.set_timer(outer_timer_); }

void ProgramRun::set_al(uint8_t value) {
  cpu_.set(Reg::ax, static_cast<uint16_t>((cpu_.get(Reg::ax) & 0xFF00) | value));
}

void ProgramRun::set_ah(uint8_t value) {
  cpu_.set(Reg::ax, static_cast<uint16_t>((cpu_.get(Reg::ax) & 0x00FF) | (value << 8)));
}

uint8_t* ProgramRun::at(uint16_t segment, uint16_t offset) {
  return &machine_.memory.at(segment, offset);
}

std::string ProgramRun::string_at(uint16_t segment, uint16_t offset) {
  std::string text;
  for (uint16_t i = 0; i < 128; ++i) {
    const uint8_t byte = *at(segment, static_cast<uint16_t>(offset + i));
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  return text;
}

void ProgramRun::succeed() { cpu_.set_carry(false); }

void ProgramRun::fail(uint16_t error) {
  last_error = error;
  cpu_.set(Reg::ax, error);
  cpu_.set_carry(true);
}

void ProgramRun::trace(const char* service, const std::string& arguments,
                       const std::string& result) {
  if (Trace* t = machine_.trace()) t->call(service, arguments, result);
}

namespace {

std::string command_tail(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) tail += " " + arg;
  return tail;
}

}  // namespace

ProgramOutcome ProgramRun::run(const std::string& dos_path, const std::vector<std::string>& args,
                               bool in_place_of_installer) {
  if (in_place_of_installer) machine_.dos_memory.free(DosMemory::prefix_segment);
  return run_loaded(exec(dos_path, command_tail(args), 0), dos_path);
}

ProgramOutcome ProgramRun::run_host_file(const std::filesystem::path& file,
                                         const std::vector<std::string>& args) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {255, "cannot read the program " + file.string(), DOS_ERR_FILE_NOT_FOUND};
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::string name = file.filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string path = std::string(1, machine_.files.current_drive()) + ":\\" + name;
  machine_.dos_memory.free(DosMemory::prefix_segment);
  return run_loaded(exec_image(bytes, path, command_tail(args), 0), file.string());
}

std::string refusal_text(uint16_t error) {
  const char* why = error == DOS_ERR_BAD_FORMAT            ? ", not a DOS program"
                    : error == DOS_ERR_NO_MEMORY           ? ", more than the free memory"
                    : error == DOS_ERR_FILE_NOT_FOUND      ? ", no such file"
                    : error == DOS_ERR_PATH_NOT_FOUND      ? ", no such folder"
                    : error == DOS_ERR_BAD_ENVIRONMENT     ? ", an environment over 32 KB"
                                                           : "";
  return "error " + std::to_string(error) + why;
}

ProgramOutcome ProgramRun::run_loaded(uint16_t refused, const std::string& name) {
  outcome_ = {};
  if (refused) return {255, "DOS cannot run the program " + name + ": " + refusal_text(refused), refused};
  try {
    cpu_.run();
  } catch (const CpuFault& fault) {
    outcome_ = {255, fault.line, 0};
  }
  return outcome_;
}

uint16_t ProgramRun::exec(const std::string& dos_path, const std::string& tail,
                          uint16_t environment, LoadedProgram* loaded, const ProgramFcbs& fcbs) {
  std::vector<uint8_t> bytes;
  std::string full_path;
  if (uint16_t error = read_program(machine_, dos_path, &bytes, &full_path)) return error;
  return exec_image(bytes, full_path, tail, environment, loaded, fcbs);
}

uint16_t ProgramRun::exec_image(const std::vector<uint8_t>& bytes, const std::string& full_path,
                                const std::string& tail, uint16_t environment,
                                LoadedProgram* loaded, const ProgramFcbs& fcbs) {
  ProgramStart start;
  start.fcbs = fcbs;
  start.path = full_path;
  start.tail = tail;
  start.environment = environment != 0 ? environment_strings(machine_, environment)
                      : processes_.empty()
                          ? machine_.config().environment
                          : environment_strings(machine_, processes_.back().environment);
  start.parent_psp = processes_.empty() ? 0 : psp();
  LoadedProgram program;
  if (uint16_t error = load_program(machine_, bytes, start, &program)) return error;
  const uint16_t ax = drive_flags(fcbs);
  if (loaded) {
    program.sp = static_cast<uint16_t>(program.sp - 2);
    far_write16(program.ss, program.sp, ax);
    *loaded = program;
  }
  begin(program, loaded == nullptr, ax);
  return 0;
}

uint16_t ProgramRun::drive_flags(const ProgramFcbs& fcbs) const {
  uint16_t flags = 0;
  for (size_t i = 0; i < fcbs.size(); ++i) {
    const uint8_t drive = fcbs[i].drive;
    const bool there =
        drive == 0 || (drive <= 26 && machine_.files.has_drive(static_cast<char>('A' + drive - 1)));
    if (!there) flags = static_cast<uint16_t>(flags | (0xFF << (8 * i)));
  }
  return flags;
}

void ProgramRun::begin(const LoadedProgram& program, bool start, uint16_t ax) {
  Process process{program.psp, program.environment, {}, dta_segment, dta_offset};
  for (size_t i = 0; i < std::size(kSaved); ++i) process.saved[i] = cpu_.get(kSaved[i]);
  // A child shares its parent's open files, as DOS's handle table copy does.
  uint8_t* table = at(program.psp, 0x18);
  if (processes_.empty()) {
    for (uint8_t i = 0; i < 5; ++i) table[i] = i;
  } else {
    const uint8_t* parent = handle_table();
    for (unsigned i = 0; i < HANDLES; ++i) {
      table[i] = parent[i];
      if (parent[i] != CLOSED && !is_device(parent[i])) ++sharers[parent[i]];
    }
  }
  processes_.push_back(process);
  // Whatever ran here before is gone: the block holds the new program now.
  const uint16_t top = far_read16(program.psp, 2);
  cpu_.code_changed(static_cast<uint32_t>(program.psp) << 4,
                    static_cast<uint32_t>(top - program.psp) << 4);
  set_dta(program.psp, 0x80);
  if (!start) return;
  cpu_.set(Reg::cs, program.cs);
  cpu_.set(Reg::ip, program.ip);
  cpu_.set(Reg::ss, program.ss);
  cpu_.set(Reg::sp, program.sp);
  cpu_.set(Reg::ds, program.psp);
  cpu_.set(Reg::es, program.psp);
  cpu_.set(Reg::ax, ax);
  cpu_.set(Reg::bx, 0);
  cpu_.set(Reg::cx, 0x00FF);
  cpu_.set(Reg::dx, program.psp);
  cpu_.set(Reg::flags, CPU_FLAG_INTERRUPT | 0x0002);
}

void ProgramRun::terminate(uint8_t status, uint8_t kind) { end_process(status, kind); }

void ProgramRun::end_process(uint8_t status, uint8_t kind) {
  const Process process = processes_.back();
  for (uint16_t handle = 0; handle < HANDLES; ++handle) close_handle(handle);
  // The vectors the program may have changed come back from its prefix.
  for (uint16_t vector = 0x22; vector <= 0x24; ++vector) {
    const auto from = static_cast<uint16_t>(0x0A + (vector - 0x22) * 4);
    far_write16(0, static_cast<uint16_t>(vector * 4), far_read16(process.psp, from));
    far_write16(0, static_cast<uint16_t>(vector * 4 + 2),
                far_read16(process.psp, static_cast<uint16_t>(from + 2)));
  }
  std::vector<DosMemory::Block> blocks;
  if (machine_.dos_memory.walk(&blocks)) {
    for (const DosMemory::Block& block : blocks) {
      if (block.owner == process.psp) machine_.dos_memory.free(static_cast<uint16_t>(block.header + 1));
    }
  }
  processes_.pop_back();
  in_critical_ = false;  // a handler that ended its program answers nothing
  critical_retries_ = 0;
  break_call_.pending = false;
  if (processes_.empty()) {
    outcome_.status = status;
    cpu_.stop();
    return;
  }
  child_return = static_cast<uint16_t>(status | (kind << 8));
  for (size_t i = 0; i < std::size(kSaved); ++i) cpu_.set(kSaved[i], process.saved[i]);
  set_dta(process.saved_dta_segment, process.saved_dta_offset);
  succeed();
}

void ProgramRun::set_dta(uint16_t segment, uint16_t offset) {
  dta_segment = segment;
  dta_offset = offset;
  machine_.files.set_dta(at(segment, offset));
}

uint8_t* ProgramRun::handle_table() {
  const uint16_t segment = far_read16(psp(), 0x36);
  const uint16_t offset = far_read16(psp(), 0x34);
  return at(segment, offset);
}

uint8_t ProgramRun::dos_handle(uint16_t handle) {
  if (handle >= HANDLES) return CLOSED;
  const uint8_t entry = handle_table()[handle];
  return entry < HANDLES ? entry : CLOSED;
}

int ProgramRun::take_slot(uint8_t handle) {
  uint8_t* table = handle_table();
  for (unsigned slot = 0; slot < HANDLES; ++slot) {
    if (table[slot] == CLOSED) {
      table[slot] = handle;
      if (!is_device(handle)) ++sharers[handle];
      return static_cast<int>(slot);
    }
  }
  return -1;
}

uint16_t ProgramRun::close_handle(uint16_t handle) {
  const uint8_t entry = dos_handle(handle);
  if (entry == CLOSED) return DOS_ERR_BAD_HANDLE;
  handle_table()[handle] = CLOSED;
  if (is_device(entry) || --sharers[entry] > 0) return 0;
  return dos_close(entry);
}

uint16_t ProgramRun::duplicate(uint16_t handle, int target) {
  const uint8_t entry = dos_handle(handle);
  if (entry == CLOSED) return DOS_ERR_BAD_HANDLE;
  if (target < 0) {
    const int slot = take_slot(entry);
    if (slot < 0) return DOS_ERR_TOO_MANY_OPEN;
    cpu_.set(Reg::ax, static_cast<uint16_t>(slot));
    return 0;
  }
  if (target >= static_cast<int>(HANDLES)) return DOS_ERR_BAD_HANDLE;
  if (dos_handle(static_cast<uint16_t>(target)) != CLOSED) close_handle(static_cast<uint16_t>(target));
  handle_table()[target] = entry;
  if (!is_device(entry)) ++sharers[entry];
  return 0;
}

void ProgramRun::update_ticks() {
  // Ticks since midnight, 1193182 / 65536 a second, from the host's clock
  // and what the program moved it by.
  const auto now = std::chrono::system_clock::now() + std::chrono::seconds(clock_offset);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  const double since_midnight = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction;
  const double exact = since_midnight * 1193182.0 / 65536.0;
  const auto ticks = static_cast<uint32_t>(exact);
  tick_phase_ = exact - ticks;
  far_write16(BiosVideo::BIOS_DATA, 0x6C, static_cast<uint16_t>(ticks));
  far_write16(BiosVideo::BIOS_DATA, 0x6E, static_cast<uint16_t>(ticks >> 16));
}

void ProgramRun::watch_ticks() {
  const bool wanted = !cpu_.vector_is_ours(0x1C) || !cpu_.vector_is_ours(0x08);
  cpu_.set_tick_handler(wanted ? &tick_callback : nullptr, this);
}

// A timer tick between two instructions: the timer's handlers run as the
// hardware interrupt would call them, when the program allows interrupts.
void ProgramRun::tick() {
  if (const uint8_t vector = timer_due()) cpu_.dispatch(vector);
}

uint8_t ProgramRun::timer_due() {
  update_ticks();
  const uint32_t now = far_read16(BiosVideo::BIOS_DATA, 0x6C) |
                       (static_cast<uint32_t>(far_read16(BiosVideo::BIOS_DATA, 0x6E)) << 16);
  if (now == last_tick_ || (cpu_.get(Reg::flags) & CPU_FLAG_INTERRUPT) == 0) return 0;
  last_tick_ = now;
  if (!cpu_.vector_is_ours(0x08)) return 0x08;
  if (!cpu_.vector_is_ours(0x1C)) return 0x1C;
  return 0;
}

int ProgramRun::ms_to_next_tick() {
  update_ticks();
  constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;
  return static_cast<int>((1.0 - tick_phase_) * kTickMs) + 1;
}

void ProgramRun::slept() {
  if (!in_call_) return;
  if (const uint8_t vector = timer_due()) cpu_.raise(vector);
}

bool ProgramRun::port_in(uint16_t port, uint8_t* value) {
  if (port == KeyboardPort::DATA) {
    bool fresh = false;
    *value = keyboard_port_.read_data(&fresh);
    return true;
  }
  if (port == KeyboardPort::STATUS) {
    *value = keyboard_port_.read_status();
    return true;
  }
  return false;
}

void ProgramRun::unsupported(uint8_t vector, uint8_t function) {
  char line[96];
  std::snprintf(line, sizeof line, "the program called int %02Xh function %02Xh, which this PC does not give",
                vector, function);
  throw Unsupported(line);
}

namespace {

// The calls whose services trace nothing of their own (those of the seam
// and the ones above trace themselves), by vector and AH.
struct CallName {
  uint8_t vector, function;
  const char* name;
};
constexpr CallName kUntraced[] = {
    {0x10, 0x03, "get cursor"},       {0x10, 0x05, "select page"},
    {0x10, 0x06, "scroll up"},        {0x10, 0x07, "scroll down"},
    {0x10, 0x08, "read cell"},        {0x10, 0x09, "write cells"},
    {0x10, 0x0A, "write characters"}, {0x10, 0x0E, "teletype"},
    {0x10, 0x0F, "get mode"},         {0x11, 0xFF, "equipment"},
    {0x12, 0xFF, "memory size"},      {0x16, 0x02, "shift flags"},
    {0x16, 0x12, "shift flags"},      {0x1A, 0x00, "get ticks"},
    {0x1A, 0x02, "get clock time"},   {0x1A, 0x04, "get clock date"},
    {0x21, 0x01, "read key, echo"},   {0x21, 0x02, "write character"},
    {0x21, 0x06, "direct console"},   {0x21, 0x07, "read key"},
    {0x21, 0x08, "read key"},         {0x21, 0x09, "write string"},
    {0x21, 0x0A, "read line"},        {0x21, 0x0B, "key ready"},
    {0x21, 0x0C, "flush keys"},       {0x21, 0x19, "current drive"},
    {0x21, 0x1A, "set transfer area"}, {0x21, 0x2A, "get date"},
    {0x21, 0x2B, "set date"},         {0x21, 0x2C, "get time"},
    {0x21, 0x2D, "set time"},         {0x21, 0x2F, "get transfer area"},
    {0x21, 0x30, "version"},          {0x21, 0x33, "break flag"},
    {0x21, 0x35, "get vector"},
    {0x21, 0x36, "free space"},       {0x21, 0x44, "device information"},
    {0x21, 0x45, "duplicate handle"}, {0x21, 0x46, "force duplicate"},
    {0x21, 0x47, "current directory"}, {0x21, 0x4D, "return code"},
    {0x21, 0x59, "extended error"},
    {0x21, 0x62, "prefix segment"},
};

const char* untraced_name(uint8_t vector, uint8_t function) {
  for (const CallName& call : kUntraced) {
    if (call.vector == vector && (call.function == function || call.function == 0xFF)) return call.name;
  }
  return nullptr;
}

}  // namespace

void ProgramRun::interrupt(uint8_t vector) {
  update_ticks();
  const uint8_t function = ah();
  in_call_ = true;
  struct InCall {
    bool& flag;
    ~InCall() { flag = false; }
  } in_call{in_call_};
  if (vector == 0x21) keep_call_registers();
  if (!(vector == 0x21 && break_check(function))) {
    traced_serve(vector, function);
    if (vector == 0x21 && !cpu_.stopping()) check_critical(function);
  }
  // Ctrl-Break came with the call's keys: the BIOS's keyboard handler
  // marks it and calls int 1Bh.
  if (machine_.keyboard.take_break()) {
    *at(BiosVideo::BIOS_DATA, 0x71) |= 0x80;
    break_acted_ = break_word_read_;
    break_word_read_ = false;
    cpu_.raise(0x1B);
  }
}

void ProgramRun::traced_serve(uint8_t vector, uint8_t function) {
  const char* name = machine_.trace() ? untraced_name(vector, function) : nullptr;
  if (name == nullptr) return serve(vector);
  char service[48];
  std::snprintf(service, sizeof service, "int %02Xh/%02Xh %s", vector, function, name);
  const auto registers = [&] {
    return "ax=" + Trace::hex(cpu_.get(Reg::ax), 4) + " bx=" + Trace::hex(cpu_.get(Reg::bx), 4) +
           " cx=" + Trace::hex(cpu_.get(Reg::cx), 4) + " dx=" + Trace::hex(cpu_.get(Reg::dx), 4);
  };
  const std::string before = registers();
  serve(vector);
  trace(service, before, registers() + ((cpu_.get(Reg::flags) & CPU_FLAG_CARRY) ? " carry" : ""));
}

void ProgramRun::serve(uint8_t vector) {
  if (is_critical_answer(vector)) return critical_answer();
  if (is_break_return(vector)) return break_return();
  switch (vector) {
    case 0x00:
      throw CpuFault("divide overflow at " +
                     cpu_.describe_code_at(cpu_.get(Reg::cs), cpu_.get(Reg::ip)));
    case 0x08:
    case 0x1C:
      return;  // the timer's own stubs: nothing more to do
    case 0x20:
      terminate(0);
      return;
    case 0x21: {
      const uint8_t function = ah();
      // The system's services first: they take 44h beyond its 00h.
      if (dos_process_service(*this, function) || dos_console_service(*this, function) ||
          dos_system_service(*this, function)) {
        if (function == 0x25) watch_ticks();
        return;
      }
      if (dos_file_service(*this, function)) {
        machine_.keyboard.program_worked();  // a copy that tests for a key runs at its speed
        return;
      }
      unsupported(0x21, function);
    }
    case 0x22:
      terminate(0);
      return;
    case 0x23:
      terminate(0, 1);  // DOS's own Ctrl-C handler ends the program
      return;
    case 0x1B:  // DOS's Ctrl-Break handler: the next check sees it
      if (!break_acted_) dos_break_ = true;
      break_acted_ = false;
      return;
    default:
      if (bios_program_service(*this, vector)) return;
      unsupported(vector, ah());
  }
}

namespace {

// The key at the head of the buffer, without asking the key sources: a
// program that only writes must not use up a source's keys or its patience.
bool next_buffered_key(const BiosKeyboard& keyboard, uint16_t* word) {
  return keyboard.pending() != 0 &&
         keyboard.key_at(keyboard.keys_pushed() - keyboard.pending(), word);
}

// The console's output calls, which look at the keyboard before they write.
bool is_console_output(uint8_t function) {
  return function == 0x02 || function == 0x05 || function == 0x09;
}

}  // namespace

// DOS checks for Ctrl-Break at the console's calls, and at every call
// but the direct console ones when BREAK is on. The break's key word is
// taken from the buffer with it. The output calls (and every call under
// BREAK ON but 0Ch, which empties the buffer first) also take a Ctrl-C
// that waits next in the buffer; a Ctrl-C behind another key stays there
// for the program's reads. The call is made again after the handler.
bool ProgramRun::break_check(uint8_t function) {
  if (function == 0x06 || function == 0x07) return false;
  const bool console = function >= 0x01 && function <= 0x0C;
  if (!console && !break_checks_all) return false;
  BiosKeyboard& keyboard = machine_.keyboard;
  uint16_t word = 1;
  const bool peeks = is_console_output(function) || (break_checks_all && function != 0x0C);
  if (peeks && pending_scan == 0 && next_buffered_key(keyboard, &word) &&
      static_cast<uint8_t>(word) == 0x03) {
    keyboard.wait_key();
    return control_c();
  }
  if (!dos_break_) return false;
  dos_break_ = false;
  if (next_buffered_key(keyboard, &word) && word == BiosKeyboard::CTRL_BREAK) keyboard.wait_key();
  return control_c();
}

bool ProgramRun::control_c() {
  for (const char c : {'^', 'C', '\r', '\n'}) console_write(static_cast<uint8_t>(c));
  trace("int 23h Ctrl-C", "", cpu_.vector_is_ours(0x23) ? "end" : "handler");
  if (cpu_.vector_is_ours(0x23)) {
    terminate(0, 1);
    return true;
  }
  // The handler returns into the ROM, where DOS tells an iret from a
  // retf by the stack pointer, and then makes the int 21h again.
  break_call_ = {cpu_.get(Reg::cs), static_cast<uint16_t>(cpu_.get(Reg::ip) - 2), cpu_.get(Reg::sp), true};
  cpu_.set(Reg::cs, Cpu::ROM_SEGMENT);
  cpu_.set(Reg::ip, kBreakReturnStub);
  cpu_.dispatch(0x23);
  return true;
}

bool ProgramRun::is_break_return(uint8_t vector) const {
  return vector == kBreakReturnVector && break_call_.pending && cpu_.get(Reg::cs) == Cpu::ROM_SEGMENT &&
         cpu_.get(Reg::ip) == kBreakReturnStub + 2;
}

// A handler that came back by retf left its flags word: DOS drops it,
// and ends the program when the handler set the carry. Else the call is
// made again.
void ProgramRun::break_return() {
  break_call_.pending = false;
  if (cpu_.get(Reg::sp) != break_call_.sp) {
    const bool end = (cpu_.get(Reg::flags) & CPU_FLAG_CARRY) != 0;
    cpu_.pop();
    if (end) return terminate(0, 1);
  }
  cpu_.set(Reg::cs, break_call_.cs);
  cpu_.set(Reg::ip, break_call_.ip);
}

}  // namespace emu
