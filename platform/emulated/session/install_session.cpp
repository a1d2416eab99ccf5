#include "session/install_session.h"

#include <stdexcept>

namespace emu {

namespace {

std::unique_ptr<Machine> built_machine(MachineConfig config) {
  try {  // the media are opened with the machine
    return std::make_unique<Machine>(config);
  } catch (const std::invalid_argument& refused) {
    throw MediaError(refused.what());
  }
}

// Ends the front end and forgets it. Its own failure (a screen file that
// cannot be written) is the run's, unless the run failed already.
void end_front_end(FrontEnd*& front_end, bool run_failed) {
  FrontEnd* ending = front_end;
  front_end = nullptr;
  if (ending == nullptr) return;
  if (!run_failed) return ending->end();
  try {
    ending->end();
  } catch (...) {  // the run's own failure is the one to tell
  }
}

}  // namespace

InstallSession::InstallSession(MachineConfig config) : machine_(built_machine(std::move(config))) {
  ready_media(*machine_);
}

InstallSession::~InstallSession() = default;

// The program that follows runs on this machine, shown by the same front
// end; what the installer wrote is on the media first.
uint16_t InstallSession::hand_over(const ChainRequest& request) {
  if (Trace* trace = machine_->trace()) trace->flush();
  commit_media(*machine_);
  if (!chain_) throw ProgramChained{};
  return chain_(request);
}

InstallEnd InstallSession::run_program(const SessionRun& run) {
  static const BuiltInInstaller installer;
  const Runnable& program = run.program != nullptr ? *run.program : installer;
  try {
    return {InstallEnd::How::returned, program.run(*machine_, run.args)};
  } catch (const ProgramChained&) {
    return {InstallEnd::How::chained, 0};
  } catch (const ProgramExit& exit) {
    return {InstallEnd::How::exited, exit.status};
  } catch (const KeysExhausted&) {
    return {InstallEnd::How::keys_ran_out, 0};
  }
}

InstallEnd InstallSession::run(const SessionRun& run) {
  std::vector<std::unique_ptr<Observing>> observing;
  for (MachineObserver* observer : run.observers) {
    observing.push_back(std::make_unique<Observing>(machine_->observers, *observer));
  }
  chain_ = run.chain;
  if (chain_ && !handles_chains_) {
    machine_->program.set_chain_handler(
        [this](const ChainRequest& request) { return hand_over(request); });
    handles_chains_ = true;
  }
  front_end_ = run.front_end;
  InstallEnd end;
  try {
    end = run_program(run);
  } catch (...) {
    end_front_end(front_end_, true);
    throw;
  }
  end_front_end(front_end_, false);
  if (end.how != InstallEnd::How::keys_ran_out) commit_media(*machine_);
  return end;
}

}  // namespace emu
