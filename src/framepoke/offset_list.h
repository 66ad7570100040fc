// A compact ascending list of offsets, one per differing position.
#ifndef FRAMEPOKE_OFFSET_LIST_H_
#define FRAMEPOKE_OFFSET_LIST_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// An ascending list of 64-bit offsets, kept compact: each offset is stored
/// as its distance from the previous one in a variable-length code, in
/// chunks of bounded size, so a list costs a few bytes per offset and never
/// needs a copy to grow.
///
/// A distance takes n = 1..8 bytes, 7 bits of it per byte; the code is the
/// distance shifted left by n with bit n-1 set, stored little endian, so the
/// lowest set bit of the first byte tells the length. Distances are thus
/// below 2^56 (64 PiB), beyond any file a run reads.
class offset_list {
 public:
  offset_list() = default;
  /// Takes over `other`'s offsets and leaves it an empty list, its cursor
  /// no longer into the chunks it gave away.
  offset_list(offset_list&& other) noexcept { *this = std::move(other); }
  /// The same, in place of the offsets this list held.
  offset_list& operator=(offset_list&& other) noexcept {
    cursor_ = std::exchange(other.cursor_, nullptr);
    limit_ = std::exchange(other.limit_, nullptr);
    last_ = std::exchange(other.last_, 0);
    chunks_ = std::exchange(other.chunks_, {});
    return *this;
  }

  /// Appends `offset`, which must be greater than every offset already held
  /// and less than 2^56 past the last one (or past 0 for the first).
  void push_back(std::uint64_t offset);

  /// True when the list holds no offset.
  bool empty() const { return chunks_.empty(); }

  /// Calls `visit(offset)` for every offset, in ascending order.
  template <typename Visit>
  void for_each(Visit&& visit) const;

  /// Bytes of heap memory the list holds, bookkeeping included.
  std::size_t memory_bytes() const;

 private:
  struct chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t used = 0;  // set once the chunk is no longer the last
    std::uint32_t capacity = 0;
  };

  void add_chunk();

  std::uint8_t* cursor_ = nullptr;  // next free byte of the last chunk
  std::uint8_t* limit_ = nullptr;   // past the last position 8 bytes fit at
  std::uint64_t last_ = 0;
  std::vector<chunk> chunks_;
};

// A template, so that the visitor, called once per store line, is inlined
// into the loop that takes the codes apart.
template <typename Visit>
void offset_list::for_each(Visit&& visit) const {
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const std::uint8_t* p = chunks_[i].bytes.get();
    const std::uint8_t* end = i + 1 < chunks_.size() ? p + chunks_[i].used : cursor_;
    while (p < end) {
      // Every code starts at least eight bytes before the end of its chunk,
      // so a whole word can be read and taken apart without a branch per
      // byte.
      std::uint64_t word = 0;
      for (int k = 0; k < 8; ++k) word |= std::uint64_t{p[k]} << (8 * k);
      const int bytes = std::countr_zero(word) + 1;
      offset += (word & ~std::uint64_t{0} >> (64 - 8 * bytes)) >> bytes;
      p += bytes;
      visit(offset);
    }
  }
}

#endif  // FRAMEPOKE_OFFSET_LIST_H_
