#include "run_error.h"

run_error::run_error(const std::string& body, stream where)
    : std::runtime_error(body), where_(where) {}

std::string error_text(std::string_view body) {
  std::string text = "\nError: ";
  text.append(body).append("\n");
  return text;
}

std::string quoted_message(std::string_view what, std::string_view path, std::string_view after) {
  std::string message(what);
  message.append(" \"").append(path).append("\"");
  if (!after.empty()) message.append(" ").append(after);
  return message.append(".");
}
