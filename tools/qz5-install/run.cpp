#include "run.h"

#include <iostream>
#include <memory>
#include <vector>

#include "closing_message.h"
#include "cut_file.h"
#include "fast_codec/fast_codec.h"
#include "headless_front_end.h"
#include "key_script.h"
#include "machine_setup.h"
#include "message_row.h"
#include "output_file.h"
#include "session.h"
#include "dos/program_run.h"
#include "session/dos_program.h"
#include "session/install_session.h"
#include "standard_output.h"
#include "terminal_front_end.h"

extern char** environ;

namespace launcher {

namespace {

// How the run ends for the user: the process's status, and the closing
// message, if any, said once.
struct Closing {
  int status = 0;
  std::string message;
};

template <typename... Errors>
bool is_one_of(const std::exception& error) {
  return ((dynamic_cast<const Errors*>(&error) != nullptr) || ...);
}

std::vector<std::string> host_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::unique_ptr<emu::FrontEnd> make_front_end(emu::Machine& machine, const Options& options) {
  if (options.key_script) {
    return std::make_unique<frontend::HeadlessFrontEnd>(machine, *options.key_script,
                                                        options.screen_file);
  }
  return std::make_unique<frontend::TerminalFrontEnd>(machine);
}

// Under the terminal, a DOS program takes Ctrl-C as a key for as long as
// the object lives.
class DosProgramKeys {
 public:
  explicit DosProgramKeys(emu::FrontEnd* front_end)
      : terminal_(dynamic_cast<frontend::TerminalFrontEnd*>(front_end)) {
    if (terminal_ != nullptr) terminal_->dos_program_runs(true);
  }
  ~DosProgramKeys() {
    if (terminal_ != nullptr) terminal_->dos_program_runs(false);
  }
  DosProgramKeys(const DosProgramKeys&) = delete;
  DosProgramKeys& operator=(const DosProgramKeys&) = delete;

 private:
  frontend::TerminalFrontEnd* terminal_;
};

// The program's standard output, written out as it comes once the front
// end has given the terminal back (under the terminal front end it would
// be lost).
class OutputFlush {
 public:
  explicit OutputFlush(const emu::Program& program) : program_(program) {}
  void operator()() {
    const size_t from = written_;
    written_ = program_.output().size();
    if (!on_screen_) write_standard_output(std::string_view(program_.output()).substr(from));
  }
  // Whether what follows is a DOS program's, written to the screen as
  // well: the terminal front end leaves that screen on the terminal, so it
  // is not said twice.
  void shown_on_screen(bool shown) { on_screen_ = shown; }

 private:
  const emu::Program& program_;
  size_t written_ = 0;
  bool on_screen_ = false;
};

// The setup program runs on this PC's processor in the installer's place,
// in the same front end; its status is qz5-install's. One that DOS refuses
// sends the installer on to its "cannot be opened" path.
emu::Program::ChainHandler setup_program_handler(emu::Machine& machine, std::string& failure) {
  return [&machine, &failure](const emu::ChainRequest& request) -> uint16_t {
    const std::vector<std::string> args(request.args.begin() + 1, request.args.end());
    emu::ProgramOutcome outcome;
    {
      emu::ProgramRun program(machine);
      outcome = program.run(request.dos_path, args, false);
    }
    failure = outcome.refused ? "the setup program " + request.dos_path +
                                    " cannot run: DOS " + emu::refusal_text(outcome.refused)
                              : outcome.failure;
    if (outcome.refused) return outcome.refused;
    throw emu::ProgramExit{outcome.status};
  };
}

Closing run_on(emu::InstallSession& session, const Options& options) {
  emu::Machine& machine = session.machine();
  std::string chain_failure;
  const std::unique_ptr<emu::FrontEnd> front_end = make_front_end(machine, options);
  machine.program.set_echo(false);
  OutputFlush flush_output(machine.program);
  const bool screen_stays = !options.key_script;  // the terminal front end
  const auto setup_program = setup_program_handler(machine, chain_failure);
  const emu::DosProgram dos_program;
  emu::SessionRun run;
  run.args = options.program.empty() ? dos_arguments(options) : options.program;
  if (!options.program.empty()) run.program = &dos_program;
  flush_output.shown_on_screen(!options.program.empty() && screen_stays);
  run.front_end = front_end.get();
  run.chain = [&](const emu::ChainRequest& request) {
    flush_output();
    flush_output.shown_on_screen(screen_stays);
    const DosProgramKeys program_keys(front_end.get());
    const uint16_t refused = setup_program(request);  // it returns only when DOS refused it
    flush_output.shown_on_screen(false);
    return refused;
  };
  const MessageRowWatch message_row(machine.video);
  const CutFileWatch cut_file(machine, message_row);
  emu::InstallEnd end;
  try {
    const DosProgramKeys program_keys(options.program.empty() ? nullptr : front_end.get());
    end = session.run(run);
  } catch (const frontend::TerminalError& error) {
    return {kExitFailure, error.what()};
  } catch (const emu::ImageWriteError& error) {  // at the end, or on the way to the setup program
    flush_output();
    return {kExitFailure, error.what()};
  }
  flush_output();
  if (!dos_program.failure().empty()) chain_failure = dos_program.failure();
  switch (end.how) {
    case emu::InstallEnd::How::keys_ran_out:
      return {kExitKeysRanOut, "the key script ran out: the installer waits for another key"};
    case emu::InstallEnd::How::exited:
      return {end.status, chain_failure};
    default:  // the installer returned: its setup program could not be started
      return {kExitNoSetup, no_setup_message(machine, chain_failure, message_row)};
  }
}

// The files the user asked the run to write, opened with care before the
// run starts.
struct UserFiles {
  std::optional<OutputFile> trace_file, screen_file;
  std::optional<OutputFileStream> trace;

  // The screen file goes to the front end by a path that reaches only the
  // file opened; messages name it as the user did.
  std::string named(std::string text) const {
    if (!screen_file) return text;
    const std::string reopen = screen_file->reopen_path().string();
    for (size_t at; (at = text.find(reopen)) != std::string::npos;) {
      text.replace(at, reopen.size(), screen_file->file().string());
    }
    return text;
  }
};

void open_user_files(Options& options, emu::MachineConfig& config, UserFiles& files) {
  if (options.trace_file) {
    files.trace_file.emplace(*options.trace_file, "--trace", options.drives);
    files.trace.emplace(*files.trace_file);
    config.trace = &*files.trace;
  }
  if (options.screen_file) {
    files.screen_file.emplace(*options.screen_file, "--screen", options.drives);
    options.screen_file = files.screen_file->reopen_path();
  }
}

// A trace that could not be written fails the run; the closing line says
// so first.
Closing with_trace_checked(Closing closing, UserFiles& files) {
  if (!files.trace) return closing;
  files.trace->flush();
  if (!files.trace->error()) return closing;
  std::string text =
      "cannot write the trace file " + files.trace_file->file().string() + ": " + *files.trace->error();
  if (!closing.message.empty()) text += "; " + closing.message;
  return {kExitFailure, text};
}

Closing closing_of(Options options, const std::filesystem::path& demo) {
  UserFiles files;
  try {
    if (options.drives.empty()) options.drives = demo_drives(demo);
    emu::MachineConfig config = machine_config(options, host_environment());
    open_user_files(options, config, files);
    emu::InstallSession session(std::move(config));
    const fastcodec::FastCodec fast_codec;  // the codec at a host's speed
    return with_trace_checked(run_on(session, options), files);
  } catch (const std::exception& error) {
    // A command line, medium, key script or terminal that cannot be used;
    // anything else the host failed in.
    const bool usage = is_one_of<OptionsError, emu::MediaError, frontend::KeyScriptError,
                                 frontend::TerminalError>(error);
    return {usage ? kExitUsage : kExitFailure, files.named(error.what())};
  }
}

}  // namespace

int run_installer(const Options& options, const std::filesystem::path& demo) {
  const Closing closing = closing_of(options, demo);
  if (!closing.message.empty()) std::cerr << "qz5-install: " << closing.message << "\n";
  return closing.status;
}

}  // namespace launcher
