// A run's inputs read pair by pair, each opened once and read once: what a
// pair compared of its destination is kept, and the next pair reads it and
// then the rest of the same open input. So pipes and FIFOs work anywhere
// in the list.
#ifndef FRAMEPOKE_KEPT_BYTES_H_
#define FRAMEPOKE_KEPT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "input_file.h"

/// One way of holding the bytes a pair compared of its destination until
/// the next pair reads them back, once, from the first; kept_bytes.cpp has a
/// back-end for each of `form`.
class kept_bytes {
 public:
  /// In memory; in a temporary file; none kept, the input read again.
  enum class form { memory, temporary_file, input_again };

  virtual ~kept_bytes() = default;

  /// Appends `size` bytes; false, keeping none of them, where they do not
  /// fit (memory past its limit, a temporary file that cannot take them).
  /// Throws std::bad_alloc when memory runs out.
  virtual bool keep(const std::uint8_t* data, std::size_t size) = 0;

  /// The next kept bytes, up to `size` of them, fewer only at their end: a
  /// view of the back-end's own memory, or of `block` (of `size` bytes),
  /// which it reads them into. Throws run_error "couldn't read the
  /// temporary copy of file" naming the input when its temporary file
  /// cannot be read.
  virtual std::span<const std::uint8_t> read(std::uint8_t* block, std::size_t size) = 0;

  /// Readies `input`, the one the bytes were kept of, to be read on after
  /// them: where none are kept it is put at byte `skip` from its first.
  virtual void begin_source(input_file&, std::int32_t) {}

  /// The memory that held the bytes, given up for the next destination's.
  virtual std::vector<std::uint8_t> release_memory() { return {}; }

  /// Which back-end this is.
  virtual form held_as() const = 0;
};

/// The inputs of a run: the first is the first pair's source, and each
/// pair's destination is the next one's. Up to a size limit, what a pair
/// compared of its destination is kept in memory. Past it, a regular file
/// keeps none: the next pair reads it again from its first byte through the
/// same open file, from the page cache where it is still there. Anything
/// else goes on to a temporary file, so that inputs larger than memory or a
/// 32-bit address space still work, and to memory where that file cannot be
/// made or written.
class pair_reader {
 public:
  /// Past this many bytes a destination is not kept in memory: large
  /// enough that the frames of any 6502 machine stay there (64 KiB, a 16
  /// MiB RAM expansion), small enough for a 32-bit process and for a run
  /// under a tight memory limit.
  static constexpr std::size_t default_memory_limit = std::size_t{16} << 20;

  /// Makes the temporary file: a new empty stream open for update, or null.
  using temporary_file_maker = std::function<std::FILE*()>;

  /// Given each block of a pair: `size` bytes of the source and of the
  /// destination at the same place, the blocks in order.
  using block_handler = std::function<void(const std::uint8_t* source,
                                           const std::uint8_t* destination, std::size_t size)>;

  /// `first`, not read yet, is the first pair's source; every input is read
  /// from byte `skip` on (a negative `skip` leaves it at its first byte).
  /// `memory_limit` is the size past which a destination is not kept in
  /// memory; 0 keeps none there. `make_temporary_file`
  /// (open_temporary_file unless a test says otherwise) gives the temporary
  /// files.
  explicit pair_reader(input_file first, std::int32_t skip,
                       std::size_t memory_limit = default_memory_limit,
                       temporary_file_maker make_temporary_file = nullptr);

  /// Reads the next pair, its source and `destination`, not read yet, in
  /// blocks of 64 KiB as far as the source reaches, and gives each block to
  /// `compare`; the source alone sets the length, so an empty one reads no
  /// destination. Every block and failure are those of the pair's two
  /// inputs read alone: run_error "couldn't read file" naming the input
  /// whose read fails, and "destination file ... is shorter than source
  /// file ..." where the destination ends first. With `followed` (another
  /// pair follows), the reader then takes `destination` over, still open, as
  /// the next source; otherwise it is left to the caller.
  void read_pair(input_file& destination, bool followed, const block_handler& compare);

  /// How the source's kept bytes are held, for tests.
  kept_bytes::form source_form() const { return source_kept_->held_as(); }

 private:
  std::span<const std::uint8_t> read_source();
  void keep(std::unique_ptr<kept_bytes>& kept, const std::string& path, const std::uint8_t* data,
            std::size_t size);

  std::int32_t skip_;
  std::size_t memory_limit_;
  temporary_file_maker make_temporary_file_;
  input_file source_;
  std::unique_ptr<kept_bytes> source_kept_;  // read before the rest of source_
  // The previous source's memory: two buffers, swapped at the turn, rather
  // than one taken and given back per pair.
  std::vector<std::uint8_t> spare_memory_;
  // Each input's block, taken once for the run: a run over many small
  // frames would otherwise take and give back two per pair. Not
  // zero-filled: every byte is read into before it is looked at.
  const std::unique_ptr<std::uint8_t[]> source_block_, destination_block_;
};

#endif  // FRAMEPOKE_KEPT_BYTES_H_
