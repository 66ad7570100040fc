// How the programs' console text meets the console: as the C library
// writes it on POSIX systems; on Windows in whole pieces (console_text).
//
// A program of this project calls prepare_console_streams first thing in
// main, and show_console_text where it has said something the user should
// see before it goes to work (framepoke: each pair's lines). Every program
// links framepoke_shared through framepoke_program (CMakeLists.txt).
#ifndef FRAMEPOKE_CONSOLE_STREAMS_H_
#define FRAMEPOKE_CONSOLE_STREAMS_H_

#include <ostream>

/// On Windows, where the C library writes to a console a character at a
/// time: std::cout and std::cerr, where they are a console (or another
/// character device), hand their text on in whole lines or larger pieces,
/// in the order the program wrote it to the two (console_text). Whatever
/// they hold goes out when the program ends, also by Ctrl-C, Ctrl-Break or
/// the closing of the console, and before an ending by an interrupt
/// (write_pending_console_text). Nothing changes elsewhere: a POSIX
/// terminal gets a line at a time from the C library already.
void prepare_console_streams();

/// Hands on what `out` holds where prepare_console_streams holds it back;
/// nothing elsewhere.
void show_console_text(std::ostream& out);

/// Writes everything the console streams hold, for a process about to be
/// ended at once (ExitProcess); may be called from any thread. Nothing to
/// do outside Windows.
void write_pending_console_text();

#endif  // FRAMEPOKE_CONSOLE_STREAMS_H_
