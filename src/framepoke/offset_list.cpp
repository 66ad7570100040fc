#include "offset_list.h"

#include <algorithm>

namespace {

// A list starts with a small chunk so that tables of small frames stay
// small, and grows its chunks up to a ceiling so that no list ever holds
// more than one mostly empty chunk of that size.
constexpr std::uint32_t first_chunk_bytes = 64;
constexpr std::uint32_t max_chunk_bytes = 4096;
constexpr std::uint32_t max_code_bytes = 8;

}  // namespace

void offset_list::push_back(std::uint64_t offset) {
  // Called for every differing byte, so it is kept free of branches that
  // depend on the data: the code is assembled in a register and stored
  // whole, the chunk keeping enough spare bytes behind `cursor_`.
  if (cursor_ >= limit_) add_chunk();
  const std::uint64_t delta = offset - last_;
  last_ = offset;
  const int bytes = static_cast<int>((std::bit_width(delta | 1) + 6) / 7);
  const std::uint64_t code = delta << bytes | std::uint64_t{1} << (bytes - 1);
  // Through a local pointer: a store through `cursor_` itself could change
  // the members, which would then be read again after every byte
  // (bench/compare's pair workload).
  std::uint8_t* at = cursor_;
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(code >> (8 * i));
  cursor_ = at + bytes;
}

void offset_list::add_chunk() {
  const std::uint32_t capacity =
      chunks_.empty() ? first_chunk_bytes : std::min(max_chunk_bytes, chunks_.back().capacity * 2);
  chunk fresh;
  // Left uninitialised: every byte is written before it is read.
  fresh.bytes.reset(new std::uint8_t[capacity]);
  fresh.capacity = capacity;
  if (!chunks_.empty())
    chunks_.back().used = static_cast<std::uint32_t>(cursor_ - chunks_.back().bytes.get());
  chunks_.push_back(std::move(fresh));
  cursor_ = chunks_.back().bytes.get();
  // A code is stored as eight bytes at once, whatever its length.
  limit_ = cursor_ + capacity - (max_code_bytes - 1);
}

std::size_t offset_list::memory_bytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(chunk);
  for (const chunk& c : chunks_) bytes += c.capacity;
  return bytes;
}
