// The bytes of one input, kept from the pair that reads it as its
// destination for the next pair, which compares them as its source: so that
// every input is read once, and pipes and FIFOs work anywhere in the list.
#ifndef FRAMEPOKE_KEPT_BYTES_H_
#define FRAMEPOKE_KEPT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stdio_file.h"

/// Two sides: the source, bytes kept earlier and read back once in order,
/// and the destination, bytes being kept now, which `turn` makes the next
/// source. Up to a size limit the bytes are kept in memory, in one buffer
/// that the destination overwrites where the source has been read already,
/// so that a run holds about one input's bytes. A destination that grows
/// past the limit goes on to a temporary file, so that inputs larger than
/// memory or a 32-bit address space still work; where no temporary file
/// can be made, memory is used instead.
class kept_bytes {
 public:
  /// Past this many bytes a destination is kept in a temporary file: large
  /// enough that the frames of any 6502 machine stay in memory (64 KiB, a
  /// 16 MiB RAM expansion), small enough for a 32-bit process and for a
  /// run under a tight memory limit.
  static constexpr std::size_t default_memory_limit = std::size_t{16} << 20;

  /// Empty on both sides. `memory_limit` is the size past which a
  /// destination is kept in a temporary file; 0 keeps every byte there.
  explicit kept_bytes(std::size_t memory_limit = default_memory_limit);
  ~kept_bytes();
  kept_bytes(const kept_bytes&) = delete;
  kept_bytes& operator=(const kept_bytes&) = delete;

  /// The path the source's bytes came from, for messages.
  const std::string& source_path() const { return source_path_; }

  /// The next bytes of the source, up to `size` of them; fewer only at its
  /// end, none after it. The view lasts until the next call of any member.
  /// When the destination's read failed (`keep_failure`) inside these
  /// `size` bytes, throws run_error with that failure's message instead, as
  /// a read of the input itself at this point would have. Throws run_error naming the source's
  /// path when its temporary file cannot be read.
  std::span<const std::uint8_t> read(std::size_t size);

  /// Starts keeping a destination, named `path` in messages; once at the
  /// start and once after each `turn`. `expected_size`, where known (a
  /// regular file), is how many bytes it will have: memory for them is
  /// taken at once, or a larger one goes straight to a temporary file.
  void begin_destination(std::string path, std::optional<std::uint64_t> expected_size);

  /// Appends `size` bytes to the destination. While the source is in
  /// memory, the destination must not have passed the source's reading
  /// position unless the source is at its end: the bytes land where the
  /// source's have been read. Throws run_error naming the destination's
  /// path when its temporary file cannot be written.
  void keep(const std::uint8_t* data, std::size_t size);

  /// Records that reading the destination failed after the bytes kept so
  /// far, with the message `failure`; once the destination is the source,
  /// `read` throws it where it lies.
  void keep_failure(std::string failure);

  /// A block of at least `size` bytes to read the destination into before
  /// it is kept, the same for the whole run until a larger one is asked
  /// for: a run over many small frames would otherwise take and give back
  /// a block per pair (1000 screens of 1000 bytes: 1.08 times as fast). It
  /// never overlaps what `read` returns.
  std::uint8_t* destination_block(std::size_t size);

  /// The destination becomes the source, to be read from its first byte;
  /// the old source's bytes are released and the destination side is
  /// empty.
  void turn();

  /// Whether the source is held in a temporary file, for tests.
  bool source_in_file() const { return source_file_ != nullptr; }

 private:
  void spill_destination();

  std::size_t memory_limit_;
  // Source and destination share this buffer while both are in memory; a
  // source in a file leaves it to the destination alone.
  std::vector<std::uint8_t> memory_;
  std::uint64_t source_size_ = 0;
  std::uint64_t source_at_ = 0;  // bytes of the source read so far
  std::string source_path_;
  stdio_file source_file_;
  std::unique_ptr<std::uint8_t[]> block_;  // the source's bytes read from its file
  std::size_t block_size_ = 0;
  std::optional<std::string> source_failure_;  // thrown once reading reaches it

  std::size_t destination_in_memory_ = 0;  // bytes of memory_ that are the destination's
  std::uint64_t destination_in_file_ = 0;
  std::string destination_path_;
  stdio_file destination_file_;
  bool no_temporary_file_ = false;  // one could not be made: memory it is
  std::unique_ptr<std::uint8_t[]> destination_block_;  // not zero-filled
  std::size_t destination_block_size_ = 0;
  std::optional<std::string> destination_failure_;
};

#endif  // FRAMEPOKE_KEPT_BYTES_H_
