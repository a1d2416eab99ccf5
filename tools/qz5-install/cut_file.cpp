#include "cut_file.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

#include "installer/install_state.h"

namespace launcher {

namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler reads: the file being written, set by the main thread
// before the flag says so.
char cut_path[sizeof install_state.output_path];
volatile sig_atomic_t writing = 0;
struct sigaction previous[kEndingSignals.size()];

void say(const char* text) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
}

size_t index_of(int signal_number) {
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == signal_number) return i;
  }
  return 0;
}

void on_ending_signal(int signal_number) {
  const struct sigaction& before = previous[index_of(signal_number)];
  // A front end's handler first puts the terminal back, so that the line
  // shows; it raises the signal again, which waits for this handler.
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) before.sa_handler(signal_number);
  if (writing != 0) {
    say("qz5-install: ended by a signal while ");
    say(cut_path);
    say(" was being written; it is left cut short there\n");
  }
  raise(signal_number);  // the handler was reset: the default action ends the process
}

}  // namespace

CutFileWatch::CutFileWatch(emu::Machine& machine, const MessageRowWatch& row)
    : machine_(machine), row_(row) {
  machine_.observers.add(this);
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kEndingSignals[i], &action, &previous[i]);
  }
}

CutFileWatch::~CutFileWatch() {
  // Put back what was there, unless it was taken away since (the front end
  // ended and reset the signals).
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction now {};
    sigaction(kEndingSignals[i], nullptr, &now);
    if (now.sa_handler == on_ending_signal) sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
  writing = 0;
  machine_.observers.remove(this);
}

void CutFileWatch::file_activity() {
  if (row_.files_started() != started_seen_) {
    started_seen_ = row_.files_started();
    activities_ = 0;
  }
  ++activities_;
  const unsigned output = row_.last_started_packed() ? 1 : 2;
  writing = 0;
  if (activities_ == output && !row_.installing().empty()) {
    std::memcpy(cut_path, install_state.output_path, sizeof cut_path);
    cut_path[sizeof cut_path - 1] = 0;
    writing = 1;
  }
}

}  // namespace launcher
