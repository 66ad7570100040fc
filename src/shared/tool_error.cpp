/*
 * Hands each failure's message unchanged up to std::runtime_error, which keeps it for what().
 */
#include "tool_error.h"

tool_error::tool_error(const std::string& message) : std::runtime_error(message) {}

usage_error::usage_error(const std::string& message) : tool_error(message) {}
