// A helper of the Windows tests under Wine, which turns Unix SIGINT into
// Ctrl-C but can deliver neither Ctrl-Break nor the closing of the console.
// It writes routines through output_file as framepoke does and calls the
// console control handler, from a thread of its own as Windows would, with
// the event given:
//
//   framepoke_console_event_probe EVENT WHEN
//
// EVENT is the event's number (CTRL_BREAK_EVENT is 1, CTRL_CLOSE_EVENT 2),
// WHEN is "writing" (part of the second routine is in the file) or
// "between" (after the first routine). out.asm is written in the working
// folder. Exits with 0 when the run outlives the event, 1 on an error.
//
//   framepoke_console_event_probe hold
//
// writes the first routine to out.asm, then keeps the file open as a run
// would while it waits for its input: it makes the file "held" and waits
// (a minute at most) for a file "release" before it ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "output_file.h"
#include "interrupts.h"
#include "run_error.h"

namespace {

void deliver(unsigned long event, bool wait_for_record) {
  std::thread([event] { on_console_event(event); }).detach();
  // The handler only records the event while a routine is written; the
  // writer finds it at its next write.
  if (wait_for_record)
    for (int i = 0; i < 5000 && !interrupt_received(); ++i) Sleep(1);
  else
    Sleep(2000);  // the handler ends the process meanwhile, or leaves it
}

}  // namespace

int hold() {
  try {
    output_file output("out.asm", {});
    output.append([](text_output& out) { out.write("first:\n    rts\n"); });
    std::fclose(std::fopen("held", "w"));
    for (int i = 0; i < 6000 && GetFileAttributesA("release") == INVALID_FILE_ATTRIBUTES; ++i)
      Sleep(10);
    output.close();
  } catch (const run_error& e) {
    std::fputs(error_text(e.what()).c_str(), stdout);
    return 1;
  }
  return 0;
}

int main(int argc, char* argv[]) {
  if (argc == 2 && std::string(argv[1]) == "hold") return hold();
  if (argc != 3) return 2;
  const unsigned long event = std::strtoul(argv[1], nullptr, 10);
  const std::string when = argv[2];
  try {
    output_file output("out.asm", {});
    prepare_output_writes();
    output.append([](text_output& out) { out.write("first:\n    rts\n"); });
    if (when == "between") deliver(event, false);
    output.append([&](text_output& out) {
      out.write("second:\n" + std::string(300000, 'x'));
      out.flush();
      if (when == "writing") deliver(event, true);
      out.write(std::string(300000, 'y'));
      out.write("    rts\n");
    });
    output.close();
  } catch (const run_error& e) {
    std::fputs(error_text(e.what()).c_str(), stdout);
    return 1;
  }
  return 0;
}
