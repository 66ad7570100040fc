/*
 * Puts the C runtime's stdin into binary mode, before the first read.
 */
#include "cost_platform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void read_standard_input_as_bytes() { _setmode(_fileno(stdin), _O_BINARY); }
