// How interrupts and file-size limits meet the output files, on POSIX
// systems and on Windows.
//
// Who holds them, through an interrupt_hold: output_file::append while a
// routine goes into a regular file, from before its first byte until it is
// whole or cut back, so that an interrupt never finds part of one in the
// file; write_outputs from before its first new file exists until they are
// renamed or removed, and once one is renamed, until the process ends.
// The hold never covers a wait for input or for a pipe's reader.
// Who releases them: the holder when it is done, or, when a routine could
// not be cut back after an interrupt, run_framepoke at the run's end, so
// that the failure's message is out before the interrupt ends the run;
// framepoke-play never does once an output is replaced, so that a signal
// then neither ends the run as failed nor comes between two renames.
// `release_interrupts` is the one place where an interrupt that came while
// they were held ends the process.
#ifndef FRAMEPOKE_INTERRUPTS_H_
#define FRAMEPOKE_INTERRUPTS_H_

#include <utility>
#ifndef _WIN32
#include <vector>
#endif

/// Prepares the process for writing the output file, once for the run.
/// From then on a file-size limit makes a write fail (EFBIG) instead of
/// ending the process, and every signal that would end the process and
/// reports no fault of its own (`ending_signals`; Ctrl-C, Ctrl-Break or
/// closing the console on Windows) can be held: while it is not, it ends
/// the process at once, as it would by default. A signal ignored when the
/// program started stays ignored.
void prepare_output_writes();

/// From now until `release_interrupts` an interrupt does not end the
/// process but is recorded; `interrupt_received` then says so.
void hold_interrupts();

/// Whether an interrupt came while they were held.
bool interrupt_received();

/// Ends the hold, if there is one. An interrupt that came meanwhile now ends
/// the process the way it would have by default: by the same signal, so the
/// caller sees 128 + n; on Windows with STATUS_CONTROL_C_EXIT.
void release_interrupts();

/// Interrupts held from construction (when `hold`) until `release`, or
/// until this goes unless `keep` let the hold outlast it.
class interrupt_hold {
 public:
  explicit interrupt_hold(bool hold = true) : held_(hold) {
    if (held_) hold_interrupts();
  }
  ~interrupt_hold() { release(); }
  interrupt_hold(const interrupt_hold&) = delete;
  interrupt_hold& operator=(const interrupt_hold&) = delete;
  /// Ends the hold now: an interrupt that came meanwhile ends the process.
  void release() {
    if (std::exchange(held_, false)) release_interrupts();
  }
  /// Leaves them held until the process ends or another release.
  void keep() { held_ = false; }

 private:
  bool held_;
};

#ifndef _WIN32
/// The signals `prepare_output_writes` takes over: every one whose default
/// action ends the process, but SIGKILL and SIGSTOP, which cannot be
/// caught, SIGXFSZ, which it ignores instead, and those that report a fault
/// of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
/// SIGSYS), after which nothing it holds can be trusted. Every real-time
/// signal is among them.
std::vector<int> ending_signals();
#else
/// The console control handler `prepare_output_writes` installs, which
/// Windows calls on a thread of its own. For Ctrl-C, Ctrl-Break and
/// closing the console it ends the process at once while interrupts are
/// not held; while they are, it records the event and waits for the holder
/// to end the process. Returns FALSE for the events it leaves alone.
int __stdcall on_console_event(unsigned long event);
#endif

#endif  // FRAMEPOKE_INTERRUPTS_H_
