#include "cost_platform.h"

// POSIX streams have no text mode.
void read_standard_input_as_bytes() {}
