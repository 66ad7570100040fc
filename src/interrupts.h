// How interrupts and file-size limits meet the output file, on POSIX
// systems and on Windows: a routine on its way into the file holds them off
// until it is complete or cut back.
#ifndef FRAMEPOKE_INTERRUPTS_H_
#define FRAMEPOKE_INTERRUPTS_H_

#ifndef _WIN32
#include <vector>
#endif

/// Prepares the process for writing the output file, once for the run.
/// From then on a file-size limit makes a write fail (EFBIG) instead of
/// ending the process, and every signal that would end the process and
/// reports no fault of its own (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM,
/// SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE and the other
/// terminating ones the system has; Ctrl-C, Ctrl-Break or closing the
/// console on Windows) goes through `hold_interrupts`: while they are not
/// held it ends the process at once, as it would by default. A signal
/// ignored when the program started stays ignored.
void prepare_output_writes();

/// From now until `release_interrupts` an interrupt does not end the
/// process but is recorded; `interrupt_received` then says so. The holder
/// must not wait for anything that may never come (input, a pipe's reader).
void hold_interrupts();

/// Whether an interrupt came while they were held.
bool interrupt_received();

/// Ends the hold, if there is one. An interrupt that came meanwhile now ends
/// the process the way it would have by default: by the same signal, so the
/// caller sees 128 + n; on Windows with STATUS_CONTROL_C_EXIT.
void release_interrupts();

#ifndef _WIN32
/// The signals `prepare_output_writes` takes over: every one whose default
/// action ends the process, but SIGKILL and SIGSTOP, which cannot be
/// caught, SIGXFSZ, which it ignores instead, and those that report a fault
/// of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
/// SIGSYS), after which nothing it holds can be trusted. Every real-time
/// signal is among them.
std::vector<int> ending_signals();
#endif

#ifdef _WIN32
/// The console control handler `prepare_output_writes` installs, which
/// Windows calls on a thread of its own. For Ctrl-C, Ctrl-Break and
/// closing the console it ends the process at once while interrupts are
/// not held; while they are, it records the event and waits for the holder
/// to end the process. Returns FALSE for the events it leaves alone.
int __stdcall on_console_event(unsigned long event);
#endif

#endif  // FRAMEPOKE_INTERRUPTS_H_
