/*
 * Hands the message to std::runtime_error, whose what() gives it back.
 */
#include "play_error.h"

play_overflow::play_overflow(const std::string& message) : std::runtime_error(message) {}
