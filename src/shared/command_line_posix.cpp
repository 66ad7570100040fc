#include "command_line.h"

// The arguments are the bytes the caller gave, with nothing converted.
std::optional<std::string> argument_outside_code_page() { return std::nullopt; }
