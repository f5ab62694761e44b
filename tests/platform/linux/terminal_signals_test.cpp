/*
 * Checks how TerminalSignals shares signals with handlers installed before and after it, on a
 * pseudo-terminal whose starting modes the fixture records. Some tests raise signals or inspect
 * dispositions in the test process, with counters that the handlers update. The signals that end a
 * process are raised in a forked child, which reports through a pipe and its exit status while the
 * parent checks the terminal's modes.
 */
#include "platform/linux/terminal_signals.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/linux/terminal_modes.h"

namespace rp {
namespace {

// A terminal whose modes the signals give back.
class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &initial_);
  }
  void TearDown() override {
    // Dispositions belong to the whole process, so a handler left installed would carry over into
    // later tests.
    for (int s : {SIGUSR1, SIGWINCH, SIGTERM}) std::signal(s, SIG_DFL);
    close(master_);
    close(slave_);
  }
  bool modesAsAtStart() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == initial_.c_lflag && now.c_iflag == initial_.c_iflag;
  }

  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
};

// Handlers write these, so they have the type the language lets a signal handler store to.
volatile sig_atomic_t gCalls = 0;
volatile sig_atomic_t gSignalSeen = 0;
void countCall(int) { gCalls = gCalls + 1; }
void otherHandler(int) {}
void countWithInfo(int, siginfo_t* info, void*) {
  gCalls = gCalls + 1;
  gSignalSeen = info->si_signo;
}

// With no new action given, sigaction only reports the current one, so looking changes nothing.
void (*handlerOf(int signalNumber))(int) {
  struct sigaction now {};
  sigaction(signalNumber, nullptr, &now);
  return now.sa_handler;
}

TEST_F(SignalsTest, AtTheEndADispositionComesBackOnlyWhereOursIsStillInstalled) {
  std::signal(SIGWINCH, countCall);
  std::signal(SIGUSR1, countCall);
  {
    TerminalModes modes(slave_);
    TerminalSignals signals(modes);
    EXPECT_NE(handlerOf(SIGWINCH), countCall);
    // Someone after us takes SIGUSR1: it is theirs from then on.
    std::signal(SIGUSR1, otherHandler);
  }
  EXPECT_EQ(handlerOf(SIGWINCH), countCall);
  EXPECT_EQ(handlerOf(SIGUSR1), otherHandler);
}

TEST_F(SignalsTest, TheHandlerThereBeforeOursIsCalledAfterOurs) {
  struct Case {
    const char* name;
    bool withInfo;
  };
  for (const Case& c : {Case{"plain", false}, Case{"with its siginfo", true}}) {
    SCOPED_TRACE(c.name);
    struct sigaction before {};
    if (c.withInfo) {
      before.sa_sigaction = countWithInfo;
      before.sa_flags = SA_SIGINFO;
    } else {
      before.sa_handler = countCall;
    }
    sigaction(SIGWINCH, &before, nullptr);
    gCalls = 0;
    gSignalSeen = 0;
    TerminalModes modes(slave_);
    TerminalSignals signals(modes);
    // raise returns only after the handler has run, so the results can be checked at once.
    raise(SIGWINCH);
    EXPECT_TRUE(signals.takeEvents().resized) << "ours ran";
    EXPECT_EQ(gCalls, 1) << "and then the one before";
    if (c.withInfo) {
      EXPECT_EQ(gSignalSeen, SIGWINCH);
    }
  }
}

// A handler there before ours that writes a byte to the test.
int gReport = -1;
void report(int signalNumber) {
  // The byte tells which signal arrived: SIGTERM, 15 on Linux, gives 'P'.
  const char byte = static_cast<char>('A' + signalNumber);
  [[maybe_unused]] const ssize_t ignored = write(gReport, &byte, 1);
}

// In a child of its own: the modes back, the handler before ours, then our
// end (128 + the signal) or the signal's default end.
TEST_F(SignalsTest, AnEndingSignalGivesTheModesBackThenChainsThenEnds) {
  struct Case {
    int signalNumber;
    bool exits;  // with 128 + the signal, else ended by it
  };
  for (const Case& c :
       {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGUSR1, false}, Case{SIGSEGV, false}}) {
    SCOPED_TRACE(strsignal(c.signalNumber));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
      // Ends a child that hangs, so the parent's waitpid cannot wait for ever.
      alarm(20);
      close(pipeFds[0]);
      gReport = pipeFds[1];
      std::signal(c.signalNumber, report);
      TerminalModes modes(slave_);
      TerminalSignals signals(modes);
      modes.enterRaw();
      raise(c.signalNumber);
      // Reached only if the signal did not end the child; 99 matches none of the expected ends.
      _exit(99);
    }
    ASSERT_GT(child, 0);
    // With the parent's copy of the write end closed, the read below meets the end of the pipe
    // instead of blocking if the handler wrote nothing.
    close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    char byte = 0;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 1);
    close(pipeFds[0]);
    EXPECT_EQ(byte, static_cast<char>('A' + c.signalNumber)) << "the handler before ours ran";
    if (c.exits) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signalNumber) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << status;
    }
    // The child shares this terminal, so the raw mode it entered would still show here had it not
    // been undone.
    EXPECT_TRUE(modesAsAtStart());
  }
}

}  // namespace
}  // namespace rp
