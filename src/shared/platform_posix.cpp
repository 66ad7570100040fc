#include "platform.h"

// POSIX streams have no text mode.
void read_standard_input_as_bytes() {}

std::FILE* open_file_to_read(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool is_platform_help_word(std::string_view) { return false; }

// A terminal in UTF-8 may take U+0080 to U+009F as controls, one in an 8-bit
// character set the bytes themselves.
bool c1_controls_possible() { return true; }
