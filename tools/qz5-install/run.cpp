#include "run.h"

#include <cctype>
#include <iostream>
#include <memory>
#include <vector>

#include "chain.h"
#include "cut_file.h"
#include "fast_codec/fast_codec.h"
#include "headless_front_end.h"
#include "installer/install_state.h"
#include "key_script.h"
#include "machine_setup.h"
#include "message_row.h"
#include "output_file.h"
#include "session.h"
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

// The program's standard output, written out as it comes once the front
// end has given the terminal back (under the terminal front end it would
// be lost).
class OutputFlush {
 public:
  explicit OutputFlush(const emu::Program& program) : program_(program) {}
  void operator()() {
    const size_t from = written_;
    written_ = program_.output().size();
    write_standard_output(std::string_view(program_.output()).substr(from));
  }

 private:
  const emu::Program& program_;
  size_t written_ = 0;
};

// The drive a DOS path names, in capitals, or 0.
char drive_of(const char* dos_path) {
  if (dos_path[0] == 0 || dos_path[1] != ':') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
}

bool has_drive(const emu::Machine& machine, char letter) {
  return machine.config().drives.count(letter) != 0 || machine.config().media.count(letter) != 0;
}

// How many files the run installed, and where: the destination, and the
// host path it resolves to.
std::string installed_text(emu::Machine& machine, size_t files) {
  if (files == 0) return "installed no files";
  std::string text = "installed " + std::to_string(files) + (files == 1 ? " file" : " files") +
                     " into " + install_state.destination;
  emu::ResolvedPath resolved;
  if (machine.files.resolve(install_state.destination, emu::PathUse::directory, &resolved) == 0) {
    text += " (" + resolved.host.string() + ")";
  }
  return text;
}

// Why the destination could hold no setup program: its drive is not set
// up, or it holds none.
std::string no_setup_reason(const emu::Machine& machine) {
  const char drive = drive_of(install_state.destination);
  if (drive != 0 && !has_drive(machine, drive)) {
    return std::string("the destination ") + install_state.destination + " is on drive " + drive +
           ":, which is not set up (give it a folder or an image with --drive " + drive + "=DIR)";
  }
  return "the destination holds neither SETUPQZ.COM nor SETUPQZ.EXE";
}

// The installer returned: the setup program could not be started. The
// chaining has cleared the screen, so name what it showed last (the cause
// when the destination could not be made), after what it installed.
std::string no_setup_message(emu::Machine& machine, const std::string& chain_failure,
                             const MessageRowWatch& row) {
  std::string text = installed_text(machine, row.files_installed()) + "; ";
  if (!chain_failure.empty()) return text + chain_failure;
  text += "no setup program: " + no_setup_reason(machine);
  if (!row.last().empty()) text += " (the installer's last message was \"" + row.last() + "\")";
  return text;
}

Closing run_on(emu::InstallSession& session, const Options& options) {
  emu::Machine& machine = session.machine();
  std::string chain_failure;
  const std::unique_ptr<emu::FrontEnd> front_end = make_front_end(machine, options);
  machine.program.set_echo(false);
  OutputFlush flush_output(machine.program);
  auto host_chain = host_chain_handler([&] { flush_output(); }, chain_failure);
  emu::SessionRun run;
  run.args = dos_arguments(options);
  run.front_end = front_end.get();
  run.chain = [&](const emu::ChainRequest& request) {
    return host_chain(emu::reachable_program(machine, request));
  };
  const MessageRowWatch message_row(machine.video);
  const CutFileWatch cut_file(machine, message_row);
  emu::InstallEnd end;
  try {
    end = session.run(run);
  } catch (const frontend::TerminalError& error) {
    return {kExitFailure, error.what()};
  } catch (const emu::ImageWriteError& error) {  // at the end, or on the way to the setup program
    flush_output();
    return {kExitFailure, error.what()};
  }
  flush_output();
  switch (end.how) {
    case emu::InstallEnd::How::keys_ran_out:
      return {kExitKeysRanOut, "the key script ran out: the installer waits for another key"};
    case emu::InstallEnd::How::exited:
      return {end.status, ""};
    default:  // the host's chain handler starts the setup program in this process's place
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
