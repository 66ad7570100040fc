#include "output_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "interrupts.h"
#include "run_error.h"

namespace fs = std::filesystem;

namespace {

// A routine on its way into the file. Unless it completes, a regular file
// is cut back to the size it had before, with interrupts held meanwhile
// (interrupts.h says who holds and releases them). A device or a pipe keeps
// nothing that could be cut back, and there is nothing to hold them for.
class pending_routine {
 public:
  /// `size_before` is the regular file's size, nothing for anything else.
  explicit pending_routine(std::optional<std::uint64_t> size_before)
      : size_before_(size_before), hold_(size_before_.has_value()) {}

  /// Between two writes into `file`, named `path`: an interrupt that came
  /// ends the process here, with the routine taken back.
  void check_interrupt(std::FILE* file, const std::string& path) {
    if (!size_before_ || !interrupt_received()) return;
    take_back(file, path);
    hold_.release();
  }

  /// For a routine that will not complete; throws when `file` keeps part
  /// of it. After an interrupt the hold then lasts past the routine, for
  /// the run to report the failure before it ends (`release_interrupts`).
  void take_back(std::FILE* file, const std::string& path) {
    if (!size_before_ || truncate_file(file, *size_before_)) return;
    if (interrupt_received()) {
      size_before_.reset();
      hold_.keep();
    }
    throw run_error(
        quoted_message("couldn't cut file", path, "back: it may hold a partial routine"));
  }

 private:
  // A regular file's size before the routine, what it is cut back to.
  std::optional<std::uint64_t> size_before_;
  interrupt_hold hold_;  // released as the routine goes, whole or cut back
};

}  // namespace

output_file::output_file(std::string path, const std::vector<input_name>& inputs,
                         const std::vector<name_look>& looks)
    : path_(std::move(path)) {
  output_opening opening = open_output_file(path_);
  // The look at each input, compared with the one look at the output. A
  // name that reached nothing before the output was opened may reach it
  // now, the output just made or its descriptor's name, and is looked at
  // again.
  const auto input = [&](std::size_t i) {
    const bool looked = i < looks.size() && looks[i].examined;
    return looked ? identity_of(looks[i]) : identify_file(inputs[i].path);
  };
  // What the name reached, once it is open (else the name, which may name
  // an input the run cannot write), is checked before it is touched: an
  // input or the standard output or error would be emptied and written
  // over. A file this run made is taken back, as if never created.
  try {
    switch (clash_of(opening.file() ? identify_file(opening.file()) : identify_file(path_),
                     inputs.size(), input, true)) {
      case output_clash::none: break;
      case output_clash::input:
        throw run_error(quoted_message("output file", path_, "is also an input file"));
      // Console text and routines would go into the same file, each through
      // a descriptor of its own; the message must not go there as well.
      case output_clash::standard_output:
        throw run_error(quoted_message("output file", path_, "is also the standard output"),
                        run_error::stream::standard_error);
      case output_clash::standard_error:
        throw run_error(quoted_message("output file", path_, "is also the standard error"));
    }
  } catch (...) {
    opening.file_or_why_not = output_open_result::failed;
    std::error_code ec;
    const fs::path native = native_path(path_), made = fs::canonical(native, ec);
    if (opening.created) fs::remove(ec ? native : made, ec);
    throw;
  }
  const output_open_result claimed = claim_output_file(path_, opening);
  if (claimed == output_open_result::in_use)
    throw run_error(quoted_message("output file", path_, "is in use by another run"));
  if (claimed != output_open_result::opened)
    throw run_error(quoted_message("couldn't create file", path_));
  file_ = std::move(std::get<stdio_file>(opening.file_or_why_not));
  // Unbuffered: text_output already writes in large pieces, and nothing may
  // wait in a stdio buffer once a routine is cut back.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  size_ = examine_file(file_.get()).regular_size;
}

void output_file::append(const std::function<void(text_output&)>& write) {
  const std::string write_error = quoted_message("couldn't write file", path_);
  std::FILE* file = file_.get();
  if (!file) throw run_error(write_error);
  pending_routine routine(size_);
  std::uint64_t written = 0;
  text_output out([&](const char* data, std::size_t size) {
    routine.check_interrupt(file, path_);
    if (std::fwrite(data, 1, size, file) != size) throw run_error(write_error);
    if (size_) written += bytes_written_as_text(data, size);
  });
  try {
    write(out);
    out.flush();
    if (std::fflush(file) != 0 || std::ferror(file)) throw run_error(write_error);
  } catch (...) {
    // A file that keeps part of the routine is examined again, should the
    // caller append once more.
    try {
      routine.take_back(file, path_);
    } catch (...) {
      size_ = examine_file(file).regular_size;
      throw;
    }
    throw;
  }
  if (size_) *size_ += written;
}

void output_file::close() {
  std::FILE* file = file_.release();
  if (file && std::fclose(file) != 0)
    throw run_error(quoted_message("couldn't write file", path_));
}
