#include "kept_bytes.h"

#include <algorithm>
#include <cstring>

#include "run_error.h"

namespace {

std::string temporary_copy_error(std::string_view what, const std::string& path) {
  return quoted_message(std::string(what) + " the temporary copy of file", path);
}

}  // namespace

kept_bytes::kept_bytes(std::size_t memory_limit) : memory_limit_(memory_limit) {}

kept_bytes::~kept_bytes() = default;

std::span<const std::uint8_t> kept_bytes::read(std::size_t size) {
  // A read of the input would have failed on the whole request, not on the
  // bytes before the failing spot: so does this one.
  if (source_failure_ && size > source_size_ - source_at_) throw run_error(*source_failure_);
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, source_size_ - source_at_));
  if (!source_file_) {
    const std::uint8_t* at = memory_.data() + source_at_;
    source_at_ += n;
    return {at, n};
  }
  if (block_size_ < n) {
    block_.reset(new std::uint8_t[n]);
    block_size_ = n;
  }
  if (std::fread(block_.get(), 1, n, source_file_.get()) != n)
    throw run_error(temporary_copy_error("couldn't read", source_path_));
  source_at_ += n;
  return {block_.get(), n};
}

void kept_bytes::begin_destination(std::string path, std::optional<std::uint64_t> expected_size) {
  destination_path_ = std::move(path);
  destination_in_memory_ = 0;
  destination_in_file_ = 0;
  destination_file_.reset();
  destination_failure_.reset();
  no_temporary_file_ = false;
  // Beside a source in a file, the buffer is the destination's alone.
  if (source_file_) memory_.clear();
  if (!expected_size) return;
  if (*expected_size > memory_limit_) {
    spill_destination();
    if (destination_file_) return;
  }
  // Taken whole at once where the size is known, rather than grown by
  // doubling, which would hold up to twice the file for a while.
  if (*expected_size <= memory_.max_size())
    memory_.reserve(std::max(memory_.size(), static_cast<std::size_t>(*expected_size)));
}

void kept_bytes::keep(const std::uint8_t* data, std::size_t size) {
  const bool past_limit = destination_in_memory_ > memory_limit_ ||
                          size > memory_limit_ - destination_in_memory_;
  if (!destination_file_ && !no_temporary_file_ && past_limit) spill_destination();
  if (destination_file_) {
    if (std::fwrite(data, 1, size, destination_file_.get()) != size)
      throw run_error(temporary_copy_error("couldn't write", destination_path_));
    destination_in_file_ += size;
    return;
  }
  // Beside a source in memory the buffer holds the source, whose bytes up
  // to its reading position have been compared already: the destination's
  // go where they were, and only past the source's end does it grow.
  const std::size_t inside = std::min(size, memory_.size() - destination_in_memory_);
  if (inside > 0) std::memcpy(memory_.data() + destination_in_memory_, data, inside);
  memory_.insert(memory_.end(), data + inside, data + size);
  destination_in_memory_ += size;
}

std::uint8_t* kept_bytes::destination_block(std::size_t size) {
  if (destination_block_size_ < size) {
    destination_block_.reset(new std::uint8_t[size]);
    destination_block_size_ = size;
  }
  return destination_block_.get();
}

void kept_bytes::keep_failure(std::string failure) { destination_failure_ = std::move(failure); }

void kept_bytes::spill_destination() {
  stdio_file file(std::tmpfile());
  if (!file) {
    no_temporary_file_ = true;
    return;
  }
  // Unbuffered: the bytes come in large blocks already.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  if (destination_in_memory_ > 0 &&
      std::fwrite(memory_.data(), 1, destination_in_memory_, file.get()) != destination_in_memory_)
    throw run_error(temporary_copy_error("couldn't write", destination_path_));
  destination_in_file_ = destination_in_memory_;
  destination_in_memory_ = 0;
  destination_file_ = std::move(file);
  // Beside a source in memory the buffer still holds the source's unread
  // bytes; otherwise it is free now.
  if (source_file_) {
    memory_.clear();
    memory_.shrink_to_fit();
  }
}

void kept_bytes::turn() {
  source_path_ = std::move(destination_path_);
  source_failure_ = std::move(destination_failure_);
  destination_failure_.reset();
  source_at_ = 0;
  if (destination_file_) {
    source_file_ = std::move(destination_file_);
    source_size_ = destination_in_file_;
    std::rewind(source_file_.get());
    memory_.clear();
    memory_.shrink_to_fit();
  } else {
    source_file_.reset();
    source_size_ = destination_in_memory_;
    memory_.resize(destination_in_memory_);
  }
  destination_in_memory_ = 0;
  destination_in_file_ = 0;
  no_temporary_file_ = false;
}
