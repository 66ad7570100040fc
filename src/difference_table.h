// The comparison of one source and destination image: which offsets must
// receive which value.
#ifndef FRAMEPOKE_DIFFERENCE_TABLE_H_
#define FRAMEPOKE_DIFFERENCE_TABLE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// An ascending list of 64-bit offsets, kept compact: each offset is stored
/// as its distance from the previous one in a variable-length code, in
/// chunks of bounded size, so a list costs a few bytes per offset and never
/// needs a copy to grow.
///
/// A distance below 2^56 takes n = 1..8 bytes, 7 bits of it per byte; the
/// code is the distance shifted left by n with bit n-1 set, stored little
/// endian, so the lowest set bit of the first byte tells the length. A
/// larger distance is a zero byte followed by the distance in eight bytes.
class offset_list {
 public:
  /// Appends `offset`, which must be greater than every offset already held.
  void push_back(std::uint64_t offset) {
    // The table builder calls this for every differing byte, so the common
    // case is kept free of branches that depend on the data: the code is
    // assembled in a register and stored whole, the chunk keeping enough
    // spare bytes behind `cursor_` for that.
    std::uint64_t delta = offset - last_;
    if (cursor_ >= limit_ || delta >= (std::uint64_t{1} << 56)) {
      push_back_slow(offset);
      return;
    }
    last_ = offset;
    ++count_;
    const int bytes = static_cast<int>((std::bit_width(delta | 1) + 6) / 7);
    store_little_endian(cursor_, delta << bytes | std::uint64_t{1} << (bytes - 1));
    cursor_ += bytes;
  }

  /// True when the list holds no offset.
  bool empty() const { return count_ == 0; }

  /// Number of offsets held.
  std::uint64_t size() const { return count_; }

  /// Calls `visit(offset)` for every offset, in ascending order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      const std::uint8_t* p = chunks_[i].bytes.get();
      const std::uint8_t* end = i + 1 < chunks_.size() ? p + chunks_[i].used : cursor_;
      while (p < end) {
        // Every code starts at least eight bytes before the end of its
        // chunk, so a whole word can be read and taken apart without a
        // branch per byte.
        const std::uint64_t word = load_little_endian(p);
        std::uint64_t delta;
        if ((word & 0xffu) != 0) {
          const int bytes = std::countr_zero(word) + 1;
          delta = (word & ~std::uint64_t{0} >> (64 - 8 * bytes)) >> bytes;
          p += bytes;
        } else {
          delta = load_little_endian(p + 1);
          p += 9;
        }
        offset += delta;
        visit(offset);
      }
    }
  }

  /// Bytes of heap memory the list holds, bookkeeping included.
  std::size_t memory_bytes() const;

 private:
  struct chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t used = 0;  // set once the chunk is no longer the last
    std::uint32_t capacity = 0;
  };

  static void store_little_endian(std::uint8_t* at, std::uint64_t code) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(code >> (8 * i));
  }
  static std::uint64_t load_little_endian(const std::uint8_t* at) {
    std::uint64_t code = 0;
    for (int i = 0; i < 8; ++i) code |= std::uint64_t{at[i]} << (8 * i);
    return code;
  }
  void push_back_slow(std::uint64_t offset);

  std::uint8_t* cursor_ = nullptr;  // next free byte of the last chunk
  std::uint8_t* limit_ = nullptr;   // past the last position 8 bytes fit at
  std::uint64_t last_ = 0;
  std::uint64_t count_ = 0;
  std::vector<chunk> chunks_;
};

/// How far the comparison of a pair got.
enum class table_status {
  complete,                ///< every source byte was compared
  source_unreadable,       ///< reading the source failed
  destination_unreadable,  ///< reading the destination failed
  destination_short,       ///< the destination ended before the source
};

/// For every destination value 0..255, the offsets where the destination
/// holds that value and the source does not, plus what is needed to turn an
/// offset into its store line.
struct difference_table {
  /// Indexed by destination byte value; offsets ascend within an entry.
  std::array<offset_list, 256> entries;
  /// The text in front of the hexadecimal offset in every store line: the
  /// indentation, the store mnemonic, a space, the label and "+$".
  std::string store_prefix;
  /// Whether the comparison covered the whole source.
  table_status status = table_status::complete;

  /// The store line for `offset`: `store_prefix`, the offset in lowercase
  /// hexadecimal with at least four digits, and a line feed.
  std::string store_line(std::uint64_t offset) const;

  /// Heap memory held by the entries, for measurements.
  std::size_t memory_bytes() const;
};

/// Longest text `format_offset` writes: sixteen digits.
inline constexpr std::size_t max_offset_digits = 16;

/// Writes `offset` in lowercase hexadecimal, zero-padded to four digits and
/// never cut short, to `out`; returns the number of characters written.
std::size_t format_offset(char* out, std::uint64_t offset);

/// Compares `source` with `destination`, both open for reading as raw bytes,
/// from byte `skip` on (a negative `skip` leaves both at their first byte; a
/// failed positioning, as on a pipe, is not examined). The source alone sets
/// the length of the comparison: the destination is read only as far as the
/// source reaches, and not at all for an empty source. Both are read as
/// streams in large blocks and never held whole. When `status` is not
/// `complete` the entries hold what was compared before the fault.
difference_table build_difference_table(std::FILE* source, std::FILE* destination,
                                        std::int32_t skip, std::string_view indent_text,
                                        std::string_view store, std::string_view label);

#endif  // FRAMEPOKE_DIFFERENCE_TABLE_H_
