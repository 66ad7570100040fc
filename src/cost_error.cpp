/*
 * Both types pass their message on unchanged; catching cost_error catches usage_error too.
 */
#include "cost_error.h"

cost_error::cost_error(const std::string& message) : std::runtime_error(message) {}

usage_error::usage_error(const std::string& message) : cost_error(message) {}
