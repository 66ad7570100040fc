#include "output_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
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

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Cuts the file back to `size_` unless the routine was committed; while it
// lives, an interrupt does the same before it ends the process.
class pending_routine {
 public:
  pending_routine(int descriptor, std::optional<std::uint64_t> size)
      : descriptor_(descriptor), size_(size) {
    if (size_) start_interrupt_rollback(descriptor_, *size_);
  }
  ~pending_routine() {
    if (!size_) return;
    stop_interrupt_rollback();
    if (!committed_) truncate_file(descriptor_, *size_);
  }
  pending_routine(const pending_routine&) = delete;
  pending_routine& operator=(const pending_routine&) = delete;

  void commit() { committed_ = true; }

 private:
  int descriptor_;
  std::optional<std::uint64_t> size_;
  bool committed_ = false;
};

}  // namespace

output_file::output_file(std::string path, const std::vector<std::string>& inputs)
    : path_(std::move(path)) {
  const fs::path native = native_path(path_);
  std::error_code ec;
  const bool existed = fs::exists(native, ec);
  if (existed && names_an_input(native, inputs)) throw run_error(also_an_input(path_));

  std::FILE* created = std::fopen(path_.c_str(), "w");
  if (!created) throw run_error(quoted_message("couldn't create file", path_));
  if (std::fclose(created) != 0) throw run_error(quoted_message("couldn't write file", path_));

  // A name that was free before may still be an input's: the input did not
  // exist either, or it is spelt another way. Only now can the file system
  // tell, and the file the run made is taken back, as if never created.
  if (!existed && names_an_input(native, inputs)) {
    const fs::path made = fs::canonical(native, ec);
    fs::remove(ec ? native : made, ec);
    throw run_error(also_an_input(path_));
  }
}

void output_file::append(const std::function<void(text_output&)>& write) const {
  const std::string write_error = quoted_message("couldn't write file", path_);
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path_.c_str(), "a"));
  if (!file) throw run_error(write_error);
  std::FILE* raw = file.get();
  // Unbuffered: text_output already writes in large pieces, and nothing may
  // wait in a stdio buffer once the routine is cut back.
  std::setvbuf(raw, nullptr, _IONBF, 0);
  const int descriptor = file_descriptor(raw);
  const std::optional<std::uint64_t> size_before = regular_file_size(descriptor);
  {
    pending_routine routine(descriptor, size_before);
    text_output out([&](const char* data, std::size_t size) {
      if (std::fwrite(data, 1, size, raw) != size) throw run_error(write_error);
    });
    write(out);
    out.flush();
    if (std::fflush(raw) != 0 || std::ferror(raw)) throw run_error(write_error);
    routine.commit();
  }
  if (std::fclose(file.release()) != 0) {
    std::error_code ec;
    if (size_before) fs::resize_file(native_path(path_), *size_before, ec);
    throw run_error(write_error);
  }
}
