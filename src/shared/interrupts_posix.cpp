#include "interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// The handler only reads and writes these lock-free atomics, which is safe
// in a signal handler; the file itself is left to the writer.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> held{0};
std::atomic<int> received{0};  // the first signal while held, or 0

// The one place where an interrupt ends the process: by its default action,
// at once, also from within its handler, where it is blocked.
[[noreturn]] void end_by(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // Should the signal not end it after all, the run still ends, with the
  // status a shell would give.
  _exit(128 + signal_number);
}

extern "C" void on_interrupt(int signal_number) {
  int none = 0;
  if (!held.load()) end_by(signal_number);
  received.compare_exchange_strong(none, signal_number);
}

}  // namespace

std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGLOST
  signals.push_back(SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
#endif
  return signals;
}

void prepare_output_writes() {
  // Past a file-size limit a write then fails with EFBIG and is reported
  // like a full disk, instead of SIGXFSZ ending the run inside a routine.
  signal(SIGXFSZ, SIG_IGN);
  const std::vector<int> signals = ending_signals();
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // While one interrupt is being handled the others wait.
  for (int s : signals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : signals) {
    struct sigaction previous {};
    // A signal the invoking shell ignores (nohup, a background job) stays
    // ignored, as it would without a handler.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void hold_interrupts() { held.store(1); }

bool interrupt_received() { return received.load() != 0; }

void release_interrupts() {
  held.store(0);
  // A signal from here on finds nothing held and ends the process itself.
  if (const int signal_number = received.exchange(0)) end_by(signal_number);
}
