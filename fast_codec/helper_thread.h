// What the fast codec's helper threads share: how many threads a process
// may use, and a helper's start with every signal blocked and off the
// caller's processor.
#pragma once

#include <chrono>
#include <csignal>
#include <thread>

namespace fastcodec {

// Between two buffer-fulls the caller reads and writes, some tens of
// microseconds; a helper spins that long and a little more before it
// sleeps, so that it is awake for the next.
constexpr auto SPIN = std::chrono::microseconds(250);

// A pause in a spin, to the processor's sibling thread.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The processors the process may run on.
unsigned usable_processors();
// Two when the process may run on two processors or more, else one.
unsigned usable_threads();

// For its lifetime the calling thread blocks every signal, so that a
// thread started meanwhile inherits the mask and a signal sent to the
// process is handled on the caller's thread, where a handler's flag or an
// interrupted wait is seen.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// A new thread starts on its creator's processor and waits there, behind
// the caller, until the scheduler moves it, milliseconds later: a helper is
// kept off the processor the caller runs on when it starts.
void keep_off_callers_processor(std::thread& helper);

}  // namespace fastcodec
