#include "run_error.h"

run_error::run_error(const std::string& message, stream where)
    : std::runtime_error(message), where_(where) {}

std::string quoted_message(std::string_view what, std::string_view path) {
  std::string message = "\nError: ";
  message.append(what).append(" \"").append(path).append("\".\n");
  return message;
}
