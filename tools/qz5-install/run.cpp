#include "run.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "chain.h"
#include "dos/install_entry.h"
#include "fast_codec/fast_codec.h"
#include "headless_front_end.h"
#include "image_drives.h"
#include "key_script.h"
#include "machine_setup.h"
#include "media/fat/hard_disk_image.h"
#include "message_row.h"
#include "session.h"
#include "terminal_front_end.h"

extern char** environ;

namespace launcher {

namespace {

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

int run_on(emu::Machine& machine, const Options& options) {
  std::string chain_failure;
  const std::unique_ptr<emu::FrontEnd> front_end = make_front_end(machine, options);
  // The program's own output would be lost under the terminal front end: it
  // is written out once the terminal is given back.
  machine.program.set_echo(false);
  auto flush_output = [&machine, written = size_t{0}]() mutable {
    std::cout << machine.program.output().substr(written) << std::flush;
    written = machine.program.output().size();
  };
  // Images get their changes before the setup program can look at them.
  auto host_chain = launcher::host_chain_handler(
      [&] {
        front_end->end();
        flush_output();
        if (emu::Trace* trace = machine.trace()) trace->flush();  // exec keeps no buffers
        write_back_images(machine);
      },
      chain_failure);
  machine.program.set_chain_handler([&machine, host_chain](const emu::ChainRequest& request) {
    return host_chain(reachable_program(machine, request));
  });
  const MessageRowWatch message_row(machine.video);
  emu::InstallEnd end;
  try {
    end = emu::run_install_entry(dos_arguments(options));
  } catch (const frontend::TerminalError& error) {
    front_end->end();
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitFailure;
  } catch (const emu::ImageWriteError& error) {  // on the way to the setup program
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitFailure;
  }
  front_end->end();
  flush_output();
  if (end.how == emu::InstallEnd::How::keys_ran_out) {
    std::cerr << "qz5-install: the key script ran out: the installer waits for another key\n";
    return kExitKeysRanOut;
  }
  // The installer returns only when the setup program can't be started; the
  // host's chain handler starts it in this process's place or fails.
  const int status = end.how == emu::InstallEnd::How::exited ? end.status : kExitNoSetup;
  try {
    write_back_images(machine);
  } catch (const emu::ImageWriteError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitFailure;
  }
  if (status == kExitNoSetup) {
    // The chaining has cleared the screen: name what it showed last, the
    // cause when the destination could not be made.
    std::string last_message;
    if (!message_row.last().empty()) {
      last_message = " (the installer's last message was \"" + message_row.last() + "\")";
    }
    std::cerr
        << "qz5-install: "
        << (chain_failure.empty()
                ? "no setup program: the destination holds neither SETUPQZ.COM nor SETUPQZ.EXE" +
                      last_message
                : chain_failure)
        << "\n";
  }
  return status;
}

}  // namespace

int run_installer(const Options& given, const std::filesystem::path& demo) {
  Options options = given;
  try {
    if (options.drives.empty()) options.drives = demo_drives(demo);
    std::ofstream trace;
    emu::MachineConfig config = machine_config(options, host_environment());
    if (options.trace_file) {
      trace.open(*options.trace_file, std::ios::trunc);
      if (!trace) throw OptionsError("cannot write the trace file " + options.trace_file->string());
      config.trace = &trace;
    }
    std::optional<emu::Machine> machine;
    try {
      machine.emplace(config);
    } catch (const std::invalid_argument& error) {
      throw OptionsError(error.what());
    }
    check_hard_disk_images(*machine);  // checked while the diskettes were read
    const fastcodec::FastCodec fast_codec;  // the codec at a host's speed
    return run_on(*machine, options);
  } catch (const OptionsError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitUsage;
  } catch (const frontend::KeyScriptError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitUsage;
  } catch (const frontend::TerminalError& error) {
    std::cerr << "qz5-install: " << error.what() << "\n";
    return kExitUsage;
  }
}

}  // namespace launcher
