#include "kept_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "file_system.h"
#include "run_error.h"

kept_bytes::kept_bytes(std::size_t memory_limit, temporary_file_maker make_temporary_file)
    : memory_limit_(memory_limit),
      make_temporary_file_(make_temporary_file ? std::move(make_temporary_file)
                                               : temporary_file_maker(open_temporary_file)) {}

kept_bytes::~kept_bytes() = default;

void kept_bytes::start(input_file input) {
  source_.emplace(std::move(input));
  source_form_ = form::memory;
  source_to_skip_ = true;
  kept_size_ = 0;
  kept_at_ = 0;
  source_file_.reset();
  memory_.clear();
}

void kept_bytes::skip_source(std::int32_t skip) {
  if (!source_to_skip_) return;
  source_to_skip_ = false;
  if (source_form_ == form::input_again) source_->restart();
  source_->skip_to(skip);
}

bool kept_bytes::source_kept_in_memory() const {
  return source_form_ == form::memory && kept_at_ < kept_size_;
}

std::span<const std::uint8_t> kept_bytes::read(std::size_t size) {
  const std::uint64_t left = kept_size_ - kept_at_;
  if (source_form_ == form::memory && size <= left) {
    const std::uint8_t* at = memory_.data() + kept_at_;
    kept_at_ += size;
    return {at, size};
  }
  if (block_size_ < size) {
    block_.reset(new std::uint8_t[size]);
    block_size_ = size;
  }
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  if (n > 0) {
    if (source_file_) {
      if (std::fread(block_.get(), 1, n, source_file_.get()) != n)
        throw run_error(
            quoted_message("couldn't read the temporary copy of file", source_path()));
    } else {
      std::memcpy(block_.get(), memory_.data() + kept_at_, n);
    }
    kept_at_ += n;
  }
  // The kept bytes end where the previous pair's comparison did, inside a
  // block of this one's at most: the rest of that block is one read of
  // the input, as it would be for a source read from the input alone.
  if (n < size) n += source_->read(block_.get() + n, size - n);
  return {block_.get(), n};
}

void kept_bytes::begin_destination(std::string path,
                                   std::optional<std::uint64_t> expected_size) {
  destination_path_ = std::move(path);
  destination_in_memory_ = 0;
  destination_in_file_ = 0;
  destination_file_.reset();
  destination_regular_ = expected_size.has_value();
  destination_read_again_ = false;
  no_temporary_file_ = false;
  // Beside a source held otherwise, the buffer is the destination's alone.
  if (source_form_ != form::memory) memory_.clear();
  if (!expected_size) return;
  if (*expected_size > memory_limit_) {
    destination_read_again_ = true;
    return;
  }
  // Taken whole at once where the size is known, rather than grown by
  // doubling, which would hold up to twice the file for a while.
  memory_.reserve(std::max(memory_.size(), static_cast<std::size_t>(*expected_size)));
}

void kept_bytes::keep(const std::uint8_t* data, std::size_t size) {
  if (destination_read_again_) return;
  const bool past_limit = destination_in_memory_ > memory_limit_ ||
                          size > memory_limit_ - destination_in_memory_;
  if (!destination_file_ && !no_temporary_file_ && past_limit) move_destination_on();
  if (destination_read_again_) return;
  if (destination_file_) {
    if (std::fwrite(data, 1, size, destination_file_.get()) == size) {
      destination_in_file_ += size;
      return;
    }
    // A full disk or a file-size limit: memory instead.
    take_back_into_memory();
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

void kept_bytes::move_destination_on() {
  // A regular file that grew past the limit since it was opened.
  if (destination_regular_) {
    destination_read_again_ = true;
  } else {
    stdio_file file(make_temporary_file_());
    if (!file) {
      no_temporary_file_ = true;
      return;
    }
    // Unbuffered: the bytes come in large blocks already.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    destination_file_ = std::move(file);
    if (destination_in_memory_ > 0 &&
        std::fwrite(memory_.data(), 1, destination_in_memory_, destination_file_.get()) !=
            destination_in_memory_) {
      destination_file_.reset();
      no_temporary_file_ = true;
      return;
    }
    destination_in_file_ = destination_in_memory_;
  }
  destination_in_memory_ = 0;
  // Beside a source in memory the buffer still holds the source's unread
  // bytes; otherwise it is free now.
  if (!source_kept_in_memory()) {
    memory_.clear();
    memory_.shrink_to_fit();
  }
}

void kept_bytes::take_back_into_memory() {
  stdio_file file = std::move(destination_file_);
  no_temporary_file_ = true;
  const std::uint64_t held = destination_in_file_;
  destination_in_file_ = 0;
  // The destination never passes the source's reading position, so the
  // source's unread bytes, if the buffer holds any, lie past these.
  // A 32-bit process cannot take back what a file of 4 GiB holds.
  if (held > memory_.max_size()) throw std::bad_alloc();
  if (memory_.size() < held) memory_.resize(static_cast<std::size_t>(held));
  const std::size_t n = static_cast<std::size_t>(held);
  if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
      (n > 0 && std::fread(memory_.data(), 1, n, file.get()) != n))
    throw run_error(
        quoted_message("couldn't read the temporary copy of file", destination_path_));
  destination_in_memory_ = n;
}

void kept_bytes::turn(input_file input) {
  source_.emplace(std::move(input));
  kept_at_ = 0;
  source_to_skip_ = false;
  source_file_.reset();
  if (destination_read_again_) {
    source_form_ = form::input_again;
    source_to_skip_ = true;
    kept_size_ = 0;
    memory_.clear();
    memory_.shrink_to_fit();
  } else if (destination_file_) {
    source_form_ = form::temporary_file;
    source_file_ = std::move(destination_file_);
    kept_size_ = destination_in_file_;
    std::rewind(source_file_.get());
    memory_.clear();
    memory_.shrink_to_fit();
  } else {
    source_form_ = form::memory;
    kept_size_ = destination_in_memory_;
    memory_.resize(destination_in_memory_);
  }
  destination_in_memory_ = 0;
  destination_in_file_ = 0;
  destination_read_again_ = false;
  no_temporary_file_ = false;
}
