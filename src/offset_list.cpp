#include "offset_list.h"

#include <algorithm>

namespace {

// A list starts with a small chunk so that tables of small frames stay
// small, and grows its chunks up to a ceiling so that no list ever holds
// more than one mostly empty chunk of that size.
constexpr std::uint32_t first_chunk_bytes = 64;
constexpr std::uint32_t max_chunk_bytes = 4096;
constexpr std::uint32_t max_code_bytes = 9;  // a zero byte and 64 bits

}  // namespace

void offset_list::push_back(std::uint64_t offset) {
  // Called for every differing byte, so the common case is kept free of
  // branches that depend on the data: the code is assembled in a register
  // and stored whole, the chunk keeping enough spare bytes behind `cursor_`.
  const std::uint64_t delta = offset - last_;
  if (cursor_ >= limit_ || delta >= (std::uint64_t{1} << 56)) {
    push_back_slow(offset);
    return;
  }
  last_ = offset;
  ++count_;
  const int bytes = static_cast<int>((std::bit_width(delta | 1) + 6) / 7);
  const std::uint64_t code = delta << bytes | std::uint64_t{1} << (bytes - 1);
  for (int i = 0; i < 8; ++i) cursor_[i] = static_cast<std::uint8_t>(code >> (8 * i));
  cursor_ += bytes;
}

void offset_list::push_back_slow(std::uint64_t offset) {
  const std::size_t room = chunks_.empty() ? 0 : static_cast<std::size_t>(
      chunks_.back().bytes.get() + chunks_.back().capacity - cursor_);
  if (room < max_code_bytes) {
    const std::uint32_t capacity =
        chunks_.empty() ? first_chunk_bytes
                        : std::min(max_chunk_bytes, chunks_.back().capacity * 2);
    chunk fresh;
    // Left uninitialised: every byte is written before it is read.
    fresh.bytes.reset(new std::uint8_t[capacity]);
    fresh.capacity = capacity;
    if (!chunks_.empty())
      chunks_.back().used = static_cast<std::uint32_t>(cursor_ - chunks_.back().bytes.get());
    chunks_.push_back(std::move(fresh));
    cursor_ = chunks_.back().bytes.get();
    // The fast path stores eight bytes at once.
    limit_ = cursor_ + capacity - 7;
  }
  const std::uint64_t delta = offset - last_;
  if (cursor_ < limit_ && delta < (std::uint64_t{1} << 56)) {
    push_back(offset);
    return;
  }
  last_ = offset;
  ++count_;
  *cursor_++ = 0;
  for (int i = 0; i < 8; ++i) *cursor_++ = static_cast<std::uint8_t>(delta >> (8 * i));
}

std::size_t offset_list::memory_bytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(chunk);
  for (const chunk& c : chunks_) bytes += c.capacity;
  return bytes;
}
