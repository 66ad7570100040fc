/*
 * Does nothing in each call, as no text is held here.
 */
#include "console_streams.h"

void prepare_console_streams() {}

void show_console_text(std::ostream&) {}

void write_pending_console_text() {}
