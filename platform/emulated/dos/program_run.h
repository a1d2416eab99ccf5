// A DOS program run on the emulated PC's processor. This is the board under
// the processor: the program's int 21h and int 20h reach DOS's services
// (dos/program_services_*.cpp), its int 10h, 11h, 12h, 16h and 1Ah the
// BIOS's (bios/program_bios.cpp), and DOS keeps the programs started with
// EXEC on a stack, each with its prefix, memory and handles.
//
// The services map the registers onto the emulated DOS that the hosted
// system calls through the seam, so DOS's rules, its trace lines and its
// error numbers are the same for both.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bios/bios_keyboard.h"
#include "bios/keyboard_port.h"
#include "dos/program_loader.h"
#include "hardware/cpu.h"

namespace emu {

class Machine;

// How a run ended: the status of the first program (its int 21h/4Ch code),
// or 255 with the one line that says what the PC could not give it.
struct ProgramOutcome {
  uint8_t status = 0;
  std::string failure;  // empty when the program ended by itself
  uint16_t refused = 0;  // DOS's error when it could not load the program at all
};

// Why DOS refused to load a program, in words: "error 11, not a DOS program".
std::string refusal_text(uint16_t error);

class ProgramRun : public InterruptBoard, private PollTimer {
 public:
  explicit ProgramRun(Machine& machine);
  ~ProgramRun() override;
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Runs the program at a DOS path (with its extension) with its command
  // tail's arguments, until it ends. A program DOS cannot load ends the run
  // at once: status 255 and the line naming DOS's error. In place of the
  // installer, the installer's own memory block is given up first; after
  // it (its setup program), the installer's blocks stay as they are.
  ProgramOutcome run(const std::string& dos_path, const std::vector<std::string>& args,
                     bool in_place_of_installer = true);
  // The same for a program file on the host, outside the drives: it sees
  // itself as a file of the current drive's root.
  ProgramOutcome run_host_file(const std::filesystem::path& file,
                               const std::vector<std::string>& args);

  void interrupt(uint8_t vector) override;
  // The keyboard controller's ports (60h, 64h) from the BIOS's key buffer.
  bool port_in(uint16_t port, uint8_t* value) override;

  // ---- for the services
  Machine& machine() { return machine_; }
  Cpu& cpu() { return cpu_; }
  uint16_t psp() const { return processes_.back().psp; }
  // The registers' halves.
  uint8_t ah() const { return static_cast<uint8_t>(cpu_.get(Reg::ax) >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(cpu_.get(Reg::ax)); }
  void set_al(uint8_t value);
  void set_ah(uint8_t value);
  // A far pointer's bytes in the emulated memory.
  uint8_t* at(uint16_t segment, uint16_t offset);
  // The ASCIIZ string at segment:offset (at most 128 bytes).
  std::string string_at(uint16_t segment, uint16_t offset);
  // Ends a service: carry clear, or carry set with the error in AX.
  void succeed();
  void fail(uint16_t error);
  void result(uint16_t error) { error ? fail(error) : succeed(); }
  // Ends the current program with a status; the run ends with the first.
  void terminate(uint8_t status, uint8_t kind = 0);
  // Loads and starts a child program (EXEC): 0, or DOS's error. With
  // `loaded`, the child is loaded and made the current process but not
  // started (EXEC 01h): its entry and stack go there, and the caller goes
  // on; when the child ends, the caller goes on after its EXEC again. The
  // child starts with the FCBs' drive flags in AX (AL for the first, AH
  // for the second: FFh for a drive that is not there, else 00h); a
  // loaded child finds that word at the top of its stack.
  uint16_t exec(const std::string& dos_path, const std::string& tail, uint16_t environment,
                LoadedProgram* loaded = nullptr, const ProgramFcbs& fcbs = {});
  uint16_t exec_image(const std::vector<uint8_t>& bytes, const std::string& full_path,
                      const std::string& tail, uint16_t environment,
                      LoadedProgram* loaded = nullptr, const ProgramFcbs& fcbs = {});
  // Stops the run: a call this PC does not give.
  [[noreturn]] void unsupported(uint8_t vector, uint8_t function);
  // Ctrl-C or Ctrl-Break in the console: "^C" shown, then the program's
  // int 23h handler, or the end of the program. Returns true when the call
  // is not to go on.
  bool control_c();
  // A console read took the Ctrl-Break word: DOS has acted on that break,
  // and its int 1Bh handler is not to report it again.
  void break_word_read() { break_word_read_ = true; }
  // BREAK ON (33h): every call checks for Ctrl-Break, not only the console's.
  bool break_checks_all = false;
  // The service's trace line, when the machine has a trace.
  void trace(const char* service, const std::string& arguments, const std::string& result);

  // The program's view of its handles: the job file table in its prefix
  // maps them onto the emulated DOS's handles, shared by duplicates.
  static constexpr uint8_t CLOSED = 0xFF;
  static constexpr unsigned HANDLES = 20;
  uint8_t* handle_table();
  // The DOS handle behind a program's handle, or CLOSED.
  uint8_t dos_handle(uint16_t handle);
  // A free slot of the program's table for a DOS handle: the slot, or -1.
  int take_slot(uint8_t dos_handle);
  uint16_t close_handle(uint16_t handle);
  uint16_t duplicate(uint16_t handle, int target);  // target -1 for any free slot
  bool is_device(uint8_t dos_handle) const { return dos_handle < 5; }
  // What the program wrote to the console (handles 1 and 2 and the console calls).
  void console_write(uint8_t character);
  // A key from the console; Ctrl-C handling is the caller's.
  uint16_t console_key();

  // The disk transfer area's far address.
  uint16_t dta_segment = 0, dta_offset = 0;
  void set_dta(uint16_t segment, uint16_t offset);
  // The error of the last call that failed, for 59h.
  uint16_t last_error = 0;
  // The return code of the last child (4Dh): status, and how it ended in AH.
  uint16_t child_return = 0;
  // Seconds the program has moved the clock by (2Bh, 2Dh).
  std::time_t clock_offset = 0;
  // Names of open DOS handles, for the file time read (5700h).
  std::array<std::string, HANDLES> open_names;
  std::array<uint16_t, HANDLES> sharers{};  // program handles per DOS handle
  // The scan code that the next console read gives after a key without a character.
  uint8_t pending_scan = 0;

  void update_ticks();
  void tick();

 private:
  struct Process {
    uint16_t psp;
    uint16_t environment;
    std::array<uint16_t, 16> saved;  // the parent's registers at its EXEC
    uint16_t saved_dta_segment, saved_dta_offset;
  };
  void begin(const LoadedProgram& program, bool start, uint16_t ax);
  uint16_t drive_flags(const ProgramFcbs& fcbs) const;
  void end_process(uint8_t status, uint8_t kind);
  void watch_ticks();
  // The keyboard's sleeps in a polling loop end just past the next tick;
  // within a call the handler due is taken as the call returns, after a
  // port read the processor's own slicing brings it.
  int ms_to_next_tick() override;
  void slept() override;
  void serve(uint8_t vector);
  void traced_serve(uint8_t vector, uint8_t function);
  // The timer's vector whose handler a new tick is due at, or 0.
  uint8_t timer_due();
  // DOS's check for a Ctrl-Break before a call: true when it ended or
  // redirected the call.
  bool break_check(uint8_t function);
  // Critical errors (program_critical.cpp): the program's int 24h handler
  // for a file call that met a fault of its medium, and its answer.
  void install_critical_stubs();
  void keep_call_registers();
  char drive_of_call(bool by_handle);
  void check_critical(uint8_t function);
  bool is_critical_answer(uint8_t vector) const;
  void critical_answer();
  bool is_break_return(uint8_t vector) const;
  void break_return();
  ProgramOutcome run_loaded(uint16_t refused, const std::string& name);

  Machine& machine_;
  Cpu cpu_;
  std::vector<Process> processes_;
  ProgramOutcome outcome_;
  uint32_t last_tick_ = 0;  // the tick the timer's handler last ran for
  double tick_phase_ = 0;   // how far into its tick the clock was at the last update
  bool in_call_ = false;
  KeyboardPort keyboard_port_;
  PollTimer* outer_timer_ = nullptr;  // the keyboard's timer before this run
  bool dos_break_ = false;       // Ctrl-Break seen by DOS's int 1Bh handler
  bool break_word_read_ = false;
  bool break_acted_ = false;     // DOS acted on the break int 1Bh reports
  std::array<uint16_t, 9> call_registers_{};  // AX to ES at the int 21h
  bool in_critical_ = false;       // the program's int 24h handler runs
  bool critical_ignorable_ = false;
  unsigned critical_retries_ = 0;
  struct BreakCall {
    uint16_t cs, ip, sp;  // the int 21h to make again, and the stack before the handler
    bool pending;
  } break_call_{};
};

// The service areas; each returns false for a function it does not give.
bool dos_console_service(ProgramRun& run, uint8_t function);
bool dos_file_service(ProgramRun& run, uint8_t function);
bool dos_system_service(ProgramRun& run, uint8_t function);
bool dos_process_service(ProgramRun& run, uint8_t function);
bool bios_program_service(ProgramRun& run, uint8_t vector);

}  // namespace emu
