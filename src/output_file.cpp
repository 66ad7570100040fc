#include "output_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform.h"
#include "run_error.h"

namespace fs = std::filesystem;

namespace {

std::string also_an_input(const std::string& path) {
  return "\nError: output file \"" + path + "\" is also an input file.\n";
}

bool names_an_input(const fs::path& output, const std::vector<std::string>& inputs) {
  std::error_code ec;
  for (const std::string& input : inputs)
    if (fs::equivalent(output, native_path(input), ec)) return true;
  return false;
}

// A routine on its way into a regular file: interrupts are held off while
// it lives, and unless it was committed the file is cut back to the size it
// had before. Cutting back always comes before the hold ends, so an
// interrupt never finds part of a routine in the file.
class pending_routine {
 public:
  pending_routine(std::FILE* file, std::optional<std::uint64_t> size) : file_(file), size_(size) {
    if (size_) hold_interrupts();
  }
  ~pending_routine() {
    if (!size_) return;
    if (!committed_) cut_back();
    release_interrupts();
  }
  pending_routine(const pending_routine&) = delete;
  pending_routine& operator=(const pending_routine&) = delete;

  /// Between two writes: an interrupt that came ends the process here,
  /// with the file cut back.
  void check_interrupt() {
    if (!size_ || !interrupt_received()) return;
    cut_back();
    release_interrupts();
  }

  void commit() { committed_ = true; }

 private:
  void cut_back() const { truncate_file(file_, *size_); }

  std::FILE* file_;
  std::optional<std::uint64_t> size_;
  bool committed_ = false;
};

}  // namespace

void output_file::closer::operator()(std::FILE* file) const { std::fclose(file); }

output_file::output_file(std::string path, const std::vector<std::string>& inputs)
    : path_(std::move(path)) {
  const fs::path native = native_path(path_);
  std::error_code ec;
  const bool existed = fs::exists(native, ec);
  if (existed && names_an_input(native, inputs)) throw run_error(also_an_input(path_));
  // Console text and routines would go into the same file, each through a
  // descriptor of its own; the message must not go there as well.
  if (existed && is_standard_output(native))
    throw run_error("\nError: output file \"" + path_ + "\" is also the standard output.\n",
                    run_error::stream::standard_error);

  file_.reset(create_text_file(path_));
  if (!file_) throw run_error(quoted_message("couldn't create file", path_));
  // Unbuffered: text_output already writes in large pieces, and nothing may
  // wait in a stdio buffer once a routine is cut back.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);

  // A name that was free before may still be an input's: the input did not
  // exist either, or it is spelt another way. Only now can the file system
  // tell, and the file the run made is taken back, as if never created.
  if (!existed && names_an_input(native, inputs)) {
    file_.reset();
    const fs::path made = fs::canonical(native, ec);
    fs::remove(ec ? native : made, ec);
    throw run_error(also_an_input(path_));
  }
  prepare_output_writes();
}

void output_file::append(const std::function<void(text_output&)>& write) {
  const std::string write_error = quoted_message("couldn't write file", path_);
  std::FILE* file = file_.get();
  pending_routine routine(file, regular_file_size(file_descriptor(file)));
  text_output out([&](const char* data, std::size_t size) {
    routine.check_interrupt();
    if (std::fwrite(data, 1, size, file) != size) throw run_error(write_error);
  });
  write(out);
  out.flush();
  if (std::fflush(file) != 0 || std::ferror(file)) throw run_error(write_error);
  routine.commit();
}

void output_file::close() {
  std::FILE* file = file_.release();
  if (file && std::fclose(file) != 0)
    throw run_error(quoted_message("couldn't write file", path_));
}
