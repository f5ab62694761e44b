#include "platform/linux/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/linux/sanitizer_build.h"
#include "platform/linux/terminal_modes.h"

#ifdef RP_SANITIZER_BUILD
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace rp {
namespace {

constexpr char kResumed = 'c';
constexpr char kResized = 'w';
constexpr int kDeadlySignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
// A handler must run on a stack of its own when the fault is a stack
// overflow.
constexpr std::size_t kAlternateStackSize = 64 * 1024;

// What the handlers reach. A handler gets no argument of ours, so this is
// the one place where state cannot be passed in; it is set before the first
// handler is installed and cleared after the last one is removed.
struct HandlerTarget {
  const TerminalModes* modes = nullptr;
  int pipe[2] = {-1, -1};
  std::terminate_handler previousTerminate = nullptr;
};
HandlerTarget gTarget;

void note(char event) {
  if (gTarget.pipe[1] < 0) return;
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t ignored = write(gTarget.pipe[1], &event, 1);
  errno = savedErrno;
}

void restoreModes() {
  if (gTarget.modes != nullptr) gTarget.modes->restoreFromHandler();
}

void onEnd(int signalNumber) {
  restoreModes();
  _exit(128 + signalNumber);
}

void install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void onStop(int) {
  const int savedErrno = errno;
  restoreModes();
  // Stop as the default action would, with this handler out of the way.
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued: raw mode again at once; the screen needs the program's own
  // flow, which the pipe wakes.
  install(SIGTSTP, onStop, SA_RESTART);
  if (gTarget.modes != nullptr) gTarget.modes->reenterRawFromHandler();
  note(kResumed);
  errno = savedErrno;
}

void onResize(int) { note(kResized); }

// The disposition is back to the default on entry (SA_RESETHAND); the signal
// raised again is delivered when the handler returns, and a fault returned
// to faults again: either way the default end follows.
void onDeadly(int signalNumber) {
  restoreModes();
  raise(signalNumber);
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

TerminalSignals::TerminalSignals(const TerminalModes& modes)
    : alternateStack_(new char[kAlternateStackSize]) {
  gTarget.modes = &modes;
  if (pipe2(gTarget.pipe, O_CLOEXEC | O_NONBLOCK) != 0) gTarget.pipe[0] = gTarget.pipe[1] = -1;

  stack_t stack{};
  stack.ss_sp = alternateStack_.get();
  stack.ss_size = kAlternateStackSize;
  sigaltstack(&stack, nullptr);

  for (int s : kEndSignals) install(s, onEnd, 0);
  install(SIGTSTP, onStop, SA_RESTART);
  install(SIGWINCH, onResize, SA_RESTART);
  for (int s : kDeadlySignals) install(s, onDeadly, SA_RESETHAND | SA_ONSTACK | SA_NODEFER);
  previousTerminate_ = std::set_terminate(onTerminate);
  gTarget.previousTerminate = previousTerminate_;
#ifdef RP_SANITIZER_BUILD
  setSanitizerDeathCallback(restoreModes);
#endif
}

TerminalSignals::~TerminalSignals() {
  for (int s : kEndSignals) std::signal(s, SIG_DFL);
  for (int s : kDeadlySignals) std::signal(s, SIG_DFL);
  std::signal(SIGTSTP, SIG_DFL);
  std::signal(SIGWINCH, SIG_DFL);
  std::set_terminate(previousTerminate_);
#ifdef RP_SANITIZER_BUILD
  setSanitizerDeathCallback(nullptr);
#endif
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  for (int& fd : gTarget.pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  gTarget.modes = nullptr;
  gTarget.previousTerminate = nullptr;
}

int TerminalSignals::eventFd() const { return gTarget.pipe[0]; }

TerminalSignals::Events TerminalSignals::takeEvents() {
  Events events;
  if (gTarget.pipe[0] < 0) return events;
  char marks[16];
  for (;;) {
    const ssize_t n = read(gTarget.pipe[0], marks, sizeof marks);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (marks[i] == kResumed) events.resumed = true;
      if (marks[i] == kResized) events.resized = true;
    }
  }
  return events;
}

}  // namespace rp
