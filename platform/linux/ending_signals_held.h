#pragma once

#include <pthread.h>
#include <signal.h>

namespace rp {

// While a file is being replaced, the signals that would end the program
// (a hang-up, SIGTERM, ...) wait: the save finishes, or removes its
// temporary file, and then the signal takes its course. Faults of the
// program itself (SIGSEGV and the like) are never held.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
      sigdelset(&held, fault);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace rp
