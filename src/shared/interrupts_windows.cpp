#include "interrupts.h"

#include <atomic>

#include "console_streams.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Windows calls the console control handler on a thread of its own while
// the main thread goes on writing, so the two agree through one state:
// an event while nothing is held ends the process from the handler; while
// a routine is being written the handler only records it and waits, and
// the writer cuts the routine back and ends the process.
enum state : int { idle, held, interrupted, ending };
std::atomic<int> guard{idle};

[[noreturn]] void end_interrupted() {
  // What was said before the interrupt is out before the process ends.
  write_pending_console_text();
  // What the default handling of Ctrl-C gives.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

int __stdcall on_console_event(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
    return FALSE;
  int expected = idle;
  if (guard.compare_exchange_strong(expected, ending)) end_interrupted();
  expected = held;
  guard.compare_exchange_strong(expected, interrupted);
  // The writer ends the process at its next step; for a closed console
  // Windows waits some seconds for that before it ends the process itself.
  for (;;) Sleep(INFINITE);
}

void prepare_output_writes() {
  // Windows has no file-size limit that ends a process.
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void hold_interrupts() {
  int expected = idle;
  // Refused only while the handler is ending the process already.
  if (!guard.compare_exchange_strong(expected, held)) end_interrupted();
}

bool interrupt_received() { return guard.load() == interrupted; }

void release_interrupts() {
  int expected = held;
  if (guard.compare_exchange_strong(expected, idle) || expected == idle) return;
  end_interrupted();
}
