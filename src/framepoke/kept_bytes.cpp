#include "kept_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "file_system.h"
#include "run_error.h"
#include "stdio_file.h"

namespace {

using form = kept_bytes::form;

class in_memory final : public kept_bytes {
 public:
  // Memory for `expected` bytes is taken at once, rather than grown by
  // doubling, which would hold up to twice the file for a while.
  in_memory(std::size_t limit, std::size_t expected, std::vector<std::uint8_t> memory = {})
      : limit_(limit), bytes_(std::move(memory)) {
    bytes_.clear();
    bytes_.reserve(expected);
  }

  bool keep(const std::uint8_t* data, std::size_t size) override {
    if (size > limit_ - bytes_.size()) return false;
    // No vector holds more, whatever memory there is (a 32-bit process
    // reaches this).
    if (size > bytes_.max_size() - bytes_.size()) throw std::bad_alloc();
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  std::span<const std::uint8_t> read(std::uint8_t*, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - read_);
    read_ += n;
    return {bytes_.data() + (read_ - n), n};
  }
  std::vector<std::uint8_t> release_memory() override { return std::move(bytes_); }
  form held_as() const override { return form::memory; }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> bytes_;
  std::size_t read_ = 0;
};

class in_temporary_file final : public kept_bytes {
 public:
  in_temporary_file(stdio_file file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {
    // Unbuffered: the bytes come in large blocks already.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  }

  bool keep(const std::uint8_t* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_.get()) != size) return false;
    written_ += size;
    return true;
  }
  std::span<const std::uint8_t> read(std::uint8_t* block, std::size_t size) override {
    // Only what was written whole counts; the first read goes back to the
    // start.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, written_ - read_));
    if ((read_ == 0 && std::fseek(file_.get(), 0, SEEK_SET) != 0) ||
        (n > 0 && std::fread(block, 1, n, file_.get()) != n))
      throw run_error(quoted_message("couldn't read the temporary copy of file", path_));
    read_ += n;
    return {block, n};
  }
  form held_as() const override { return form::temporary_file; }

 private:
  stdio_file file_;
  std::string path_;
  std::uint64_t written_ = 0;
  std::uint64_t read_ = 0;
};

// Nothing kept: the source is its input from the first byte. So is the
// first source; a regular file past the limit is read again; the last
// destination is no pair's source.
class none_kept final : public kept_bytes {
 public:
  bool keep(const std::uint8_t*, std::size_t) override { return true; }
  std::span<const std::uint8_t> read(std::uint8_t*, std::size_t) override { return {}; }
  void begin_source(input_file& input, std::int32_t skip) override {
    // A regular file is put back there through the same open file; the
    // first source is there already, and may be a pipe.
    if (input.size()) input.restart();
    input.skip_to(skip);
  }
  form held_as() const override { return form::input_again; }
};

}  // namespace

pair_reader::pair_reader(input_file first, std::int32_t skip, std::size_t memory_limit,
                         temporary_file_maker make_temporary_file)
    : skip_(skip),
      memory_limit_(memory_limit),
      make_temporary_file_(make_temporary_file ? std::move(make_temporary_file)
                                               : temporary_file_maker(open_temporary_file)),
      source_(std::move(first)),
      source_kept_(std::make_unique<none_kept>()),
      source_block_(new std::uint8_t[read_block_bytes]),
      destination_block_(new std::uint8_t[read_block_bytes]) {}

void pair_reader::read_pair(input_file& destination, bool followed, const block_handler& compare) {
  source_kept_->begin_source(source_, skip_);
  destination.skip_to(skip_);
  std::unique_ptr<kept_bytes> kept;
  std::optional<std::uint64_t> size = destination.size();
  if (size) *size -= std::min<std::uint64_t>(*size, skip_ > 0 ? std::uint64_t(skip_) : 0);
  if (!followed || (size && *size > memory_limit_))
    kept = std::make_unique<none_kept>();
  else
    kept = std::make_unique<in_memory>(memory_limit_, static_cast<std::size_t>(size.value_or(0)),
                                       std::move(spare_memory_));

  for (;;) {
    const std::span<const std::uint8_t> source = read_source();
    const std::size_t got = source.size();
    if (got == 0) break;
    if (destination.read(destination_block_.get(), got) < got)
      throw run_error("destination file \"" + destination.path() +
                      "\" is shorter than source file \"" + source_.path() + "\".");
    compare(source.data(), destination_block_.get(), got);
    keep(kept, destination.path(), destination_block_.get(), got);
    if (got < read_block_bytes) break;
  }
  if (!followed) return;
  source_ = std::move(destination);
  spare_memory_ = std::exchange(source_kept_, std::move(kept))->release_memory();
}

std::span<const std::uint8_t> pair_reader::read_source() {
  std::uint8_t* const block = source_block_.get();
  const std::span<const std::uint8_t> kept = source_kept_->read(block, read_block_bytes);
  if (kept.size() == read_block_bytes) return kept;
  // The kept bytes end where the previous pair's comparison did, inside a
  // block of this one's at most: the rest of that block is one read of the
  // input, as it would be for a source read from the input alone.
  if (!kept.empty()) std::memmove(block, kept.data(), kept.size());
  return {block, kept.size() + source_.read(block + kept.size(), read_block_bytes - kept.size())};
}

void pair_reader::keep(std::unique_ptr<kept_bytes>& kept, const std::string& path,
                       const std::uint8_t* data, std::size_t size) {
  while (!kept->keep(data, size)) {
    // Memory past its limit goes on to a temporary file. A temporary file
    // that cannot be made or written (a full disk, a file-size limit) gives
    // way to memory rather than ending the run: the input may be one that
    // cannot be read again, and memory may well hold it.
    stdio_file file(kept->held_as() == form::memory ? make_temporary_file_() : nullptr);
    std::unique_ptr<kept_bytes> next;
    if (file)
      next = std::make_unique<in_temporary_file>(std::move(file), path);
    else
      next = std::make_unique<in_memory>(std::numeric_limits<std::size_t>::max(), 0);
    const std::unique_ptr<kept_bytes> full = std::exchange(kept, std::move(next));
    const std::unique_ptr<std::uint8_t[]> moving(new std::uint8_t[read_block_bytes]);
    for (std::span<const std::uint8_t> held;
         !(held = full->read(moving.get(), read_block_bytes)).empty();)
      keep(kept, path, held.data(), held.size());
  }
}
