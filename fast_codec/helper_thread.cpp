/*
 * Counts the processors the calling thread may run on, and sets the signal mask and affinity
 * helper threads start with.
 */
#include "helper_thread.h"

#include <pthread.h>
#include <sched.h>

namespace fastcodec {

unsigned usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // A failed query counts as one processor, so usable_threads() then gives 1.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

unsigned usable_threads() {
  return usable_processors() >= 2 ? 2 : 1;
}

SignalsBlocked::SignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

SignalsBlocked::~SignalsBlocked() {
  // Signals already blocked before the constructor stay blocked.
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void keep_off_callers_processor(std::thread& helper) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int caller = sched_getcpu();
  if (caller < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  CPU_CLR(caller, &allowed);
  // If only the caller's processor was allowed, the set is now empty and the helper's affinity
  // stays unchanged.
  if (CPU_COUNT(&allowed) != 0)
    pthread_setaffinity_np(helper.native_handle(), sizeof allowed, &allowed);
}

}  // namespace fastcodec
