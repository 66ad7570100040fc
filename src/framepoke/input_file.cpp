#include "input_file.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "run_error.h"

input_file input_file::open(const std::string& path, const std::optional<descriptor_kind>& known) {
  stdio_file file(open_input_file(path));
  if (!file) throw run_error(quoted_message("couldn't read file", path));
  input_file input(file.release(), path, known);
  // Opening a directory succeeds on some systems and only the first read
  // fails; it is refused here, without reading, so that pipes still work.
  if (input.kind_.directory) throw run_error(quoted_message("couldn't read file", path));
  return input;
}

// One look serves every question asked of the input later, the look at its
// name where that was taken: a run over many small frames (bench/compare's
// screen workload) spends much of its time in such looks.
input_file::input_file(std::FILE* file, std::string path,
                       const std::optional<descriptor_kind>& known)
    : file_(file), path_(std::move(path)), kind_(known ? *known : examine_file(file)) {
  std::setvbuf(file, nullptr, _IONBF, 0);
}

void input_file::skip_to(std::int32_t offset) {
  if (offset <= 0) return;
  if (kind_.regular_size && std::fseek(file_.get(), offset, SEEK_SET) == 0)
    return;
  std::clearerr(file_.get());
  // Anything that cannot be positioned is read through instead, in blocks
  // like the comparison's.
  std::size_t left = static_cast<std::size_t>(offset);
  const std::unique_ptr<std::uint8_t[]> dropped(new std::uint8_t[std::min(left, read_block_bytes)]);
  while (left > 0) {
    const std::size_t wanted = std::min(left, read_block_bytes);
    const std::size_t got = read(dropped.get(), wanted);
    if (got < wanted) return;  // the input ended inside the skipped bytes
    left -= got;
  }
}

void input_file::restart() {
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0)
    throw run_error(quoted_message("couldn't read file", path_));
}

std::size_t input_file::read(std::uint8_t* buffer, std::size_t size) {
  const std::size_t got = std::fread(buffer, 1, size, file_.get());
  if (std::ferror(file_.get())) throw run_error(quoted_message("couldn't read file", path_));
  return got;
}

std::vector<name_look> look_at_inputs(const std::vector<input_name>& inputs) {
  std::vector<name_look> looks;
  looks.reserve(inputs.size());
  for (const input_name& input : inputs) looks.push_back(look_at_name(input.path));
  return looks;
}

void refuse_inputs_read_twice(const std::vector<input_name>& inputs,
                              const std::vector<name_look>& looks) {
  const auto twice =
      first_named_twice(std::min(inputs.size(), looks.size()), [&](std::size_t i) {
        return looks[i].single_read ? identity_of(looks[i]) : std::nullopt;
      });
  if (twice)
    throw run_error(quoted_message("input file", inputs[*twice].path,
                                   "is named more than once, but it can be read only once"));
}
