#include "platform/linux/terminal_signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/linux/sanitizer_build.h"
#include "platform/linux/terminal_modes.h"

#ifdef RP_SANITIZER_BUILD
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace rp {
namespace {

constexpr int kDeadlySignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
// The other signals whose default action ends the process and that the
// program has no use for. SIGXFSZ is not among them: it is ignored for the
// whole run, so a file-size limit is a failed write.
constexpr int kOtherEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                                       SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT};
// A handler must run on a stack of its own when the fault is a stack
// overflow.
constexpr std::size_t kAlternateStackSize = 64 * 1024;

// What the handlers reach. A handler gets no argument of ours, so this is
// the one place where state cannot be passed in; it is claimed by the one
// TerminalSignals before the first handler is installed and given up after
// the last one is removed.
struct HandlerTarget {
  std::atomic<bool> claimed = false;
  const TerminalModes* modes = nullptr;
  // Wakes the program's flow; -1 when no descriptor could be had, and then
  // the signal cuts the flow's wait short instead.
  int wakeFd = -1;
  std::atomic<bool> resumed = false;
  std::atomic<bool> resized = false;
  std::terminate_handler previousTerminate = nullptr;
  // The handler each signal had before ours, called after ours has done its
  // part (a host such as a fuzz engine keeps its own); empty when it had none.
  struct sigaction previous[NSIG] = {};
  bool chains[NSIG] = {};
};
HandlerTarget gTarget;

using Handler = void (*)(int, siginfo_t*, void*);

static_assert(std::atomic<bool>::is_always_lock_free, "the handlers set them");

void wake() {
  if (gTarget.wakeFd < 0) return;
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = write(gTarget.wakeFd, &one, sizeof one);
  errno = savedErrno;
}

void restoreModes() {
  if (gTarget.modes != nullptr) gTarget.modes->restoreFromHandler();
}

// The handler that was there before ours, in the form it was installed in.
void chain(int signalNumber, siginfo_t* info, void* context) {
  if (signalNumber <= 0 || signalNumber >= NSIG || !gTarget.chains[signalNumber]) return;
  const struct sigaction& before = gTarget.previous[signalNumber];
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signalNumber, info, context);
  } else {
    before.sa_handler(signalNumber);
  }
}

void onEnd(int signalNumber, siginfo_t* info, void* context) {
  restoreModes();
  chain(signalNumber, info, context);
  _exit(128 + signalNumber);
}

sigset_t handlerMask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : kEndSignals) sigaddset(&mask, s);
  sigaddset(&mask, SIGTSTP);
  return mask;
}

void install(int signalNumber, Handler handler, int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_mask = handlerMask();
  action.sa_flags = flags | SA_SIGINFO;
  sigaction(signalNumber, &action, nullptr);
}

void onStop(int signalNumber, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  restoreModes();
  if (gTarget.chains[SIGTSTP]) {
    // The handler before ours stops the process its own way.
    chain(signalNumber, info, context);
  } else {
    // Stop as the default action would, with this handler out of the way.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
  }
  // Continued: raw mode again at once; the screen needs the program's own
  // flow, which is woken.
  install(SIGTSTP, onStop, SA_RESTART);
  if (gTarget.modes != nullptr) gTarget.modes->reenterRawFromHandler();
  gTarget.resumed = true;
  wake();
  errno = savedErrno;
}

void onResize(int signalNumber, siginfo_t* info, void* context) {
  gTarget.resized = true;
  wake();
  chain(signalNumber, info, context);
}

// The disposition is back to the default on entry (SA_RESETHAND); the signal
// raised again is delivered when the handler returns, and a fault returned
// to faults again: either way the default end follows.
void onDeadly(int signalNumber, siginfo_t* info, void* context) {
  restoreModes();
  chain(signalNumber, info, context);
  raise(signalNumber);
}

bool isOurs(Handler handler) {
  return handler == onEnd || handler == onStop || handler == onResize || handler == onDeadly;
}

void onTerminate() {
  restoreModes();
  if (gTarget.previousTerminate != nullptr) gTarget.previousTerminate();
  std::abort();
}

#ifdef RP_SANITIZER_BUILD
// The sanitizers hold one death callback each. Only the process's own
// terminal sets it; the fuzz targets, whose engine keeps its own there, never
// do. g++ links the undefined-behaviour sanitizer as a runtime of its own,
// beside the address sanitizer's, with a callback of its own.
void setSanitizerDeathCallback(void (*callback)()) {
  __sanitizer_set_death_callback(callback);
  if (void* undefinedBehaviour = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
    using Setter = void (*)(void (*)());
    if (void* set = dlsym(undefinedBehaviour, "__sanitizer_set_death_callback")) {
      reinterpret_cast<Setter>(set)(callback);
    }
    dlclose(undefinedBehaviour);
  }
}
#endif

}  // namespace

TerminalSignals::TerminalSignals(const TerminalModes& modes) {
  // The handlers' state is one per process: a second set of handlers would
  // take it from the first unnoticed.
  if (gTarget.claimed.exchange(true)) {
    throw std::logic_error("the terminal's signals are handled once per process");
  }
  gTarget.modes = &modes;
  // One descriptor, so that even a process near its descriptor limit gets
  // it.
  gTarget.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  alternateStack_.reset(new (std::nothrow) char[kAlternateStackSize]);
  int deadlyFlags = SA_RESETHAND | SA_NODEFER;
  if (alternateStack_) {
    stack_t stack{};
    stack.ss_sp = alternateStack_.get();
    stack.ss_size = kAlternateStackSize;
    if (sigaltstack(&stack, &previousStack_) == 0) {
      stackInstalled_ = true;
      deadlyFlags |= SA_ONSTACK;
    }
  }
  // Without a stack of their own the handlers still run for every fault but
  // an overflow of the stack.

  for (int s : kEndSignals) take(s, onEnd, 0);
  take(SIGTSTP, onStop, SA_RESTART);
  take(SIGWINCH, onResize, SA_RESTART);
  for (int s : kDeadlySignals) take(s, onDeadly, deadlyFlags);
  auto unlessIgnored = [&](int s) {
    // One that whoever started the program ignores stays ignored.
    struct sigaction now {};
    if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    take(s, onDeadly, deadlyFlags);
  };
  for (int s : kOtherEndingSignals) unlessIgnored(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) unlessIgnored(s);
  previousTerminate_ = std::set_terminate(onTerminate);
  gTarget.previousTerminate = previousTerminate_;
#ifdef RP_SANITIZER_BUILD
  setSanitizerDeathCallback(restoreModes);
#endif
}

void TerminalSignals::take(int signalNumber, Handler handler, int flags) {
  Saved saved{signalNumber, handler, {}};
  if (sigaction(signalNumber, nullptr, &saved.action) != 0) return;
  saved_.push_back(saved);
  // A function of ours found there (left by an earlier terminal) is not
  // chained to: it would call this one again.
  const bool function =
      (saved.action.sa_flags & SA_SIGINFO) != 0
          ? !isOurs(saved.action.sa_sigaction)
          : saved.action.sa_handler != SIG_DFL && saved.action.sa_handler != SIG_IGN;
  gTarget.previous[signalNumber] = saved.action;
  gTarget.chains[signalNumber] = function;
  install(signalNumber, handler, flags);
}

TerminalSignals::~TerminalSignals() {
  // Every disposition as it was found, the last installed first; one that
  // someone replaced after us is theirs now and stays.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    struct sigaction now {};
    if (sigaction(it->signalNumber, nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) == 0 || now.sa_sigaction != it->ours) continue;
    sigaction(it->signalNumber, &it->action, nullptr);
    gTarget.chains[it->signalNumber] = false;
  }
  std::set_terminate(previousTerminate_);
#ifdef RP_SANITIZER_BUILD
  setSanitizerDeathCallback(nullptr);
#endif
  if (stackInstalled_) sigaltstack(&previousStack_, nullptr);
  if (gTarget.wakeFd >= 0) close(gTarget.wakeFd);
  gTarget.wakeFd = -1;
  gTarget.modes = nullptr;
  gTarget.previousTerminate = nullptr;
  gTarget.resumed = false;
  gTarget.resized = false;
  gTarget.claimed = false;
}

int TerminalSignals::eventFd() const { return gTarget.wakeFd; }

TerminalSignals::Events TerminalSignals::takeEvents() {
  if (gTarget.wakeFd >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t ignored = read(gTarget.wakeFd, &count, sizeof count);
  }
  Events events;
  events.resumed = gTarget.resumed.exchange(false);
  events.resized = gTarget.resized.exchange(false);
  return events;
}

}  // namespace rp
