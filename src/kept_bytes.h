// The source of a pair in a run over more than two inputs: the input that
// was the previous pair's destination, read once. What that pair compared
// of it is kept; the rest is read on from the same open input when this
// pair's comparison reaches it. So every input is opened once, read once
// where it can only be read once, and pipes and FIFOs work anywhere in the
// list.
#ifndef FRAMEPOKE_KEPT_BYTES_H_
#define FRAMEPOKE_KEPT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input_file.h"
#include "stdio_file.h"

/// Two sides: the source, an open input with the bytes of it that are
/// kept already, read once in order, and the destination, whose compared
/// bytes are being kept now, which `turn` makes the next source. Up to a
/// size limit the bytes are kept in memory, in one buffer that the
/// destination overwrites where the source has been read already, so that a
/// run holds about one input's bytes. Past the limit a regular file keeps
/// nothing: the next source reads it again from the start through the same
/// open file, from the page cache where it is still there. Anything else
/// past the limit goes on to a temporary file, so that inputs larger than
/// memory or a 32-bit address space still work; where no temporary file can
/// be made or written, its bytes are taken back and memory is used instead.
class kept_bytes {
 public:
  /// Past this many bytes a destination is not kept in memory: large
  /// enough that the frames of any 6502 machine stay there (64 KiB, a 16
  /// MiB RAM expansion), small enough for a 32-bit process and for a run
  /// under a tight memory limit.
  static constexpr std::size_t default_memory_limit = std::size_t{16} << 20;

  /// Makes the temporary file: a new empty stream open for update, or null.
  using temporary_file_maker = std::function<std::FILE*()>;

  /// How the source's bytes before the rest of its input are held.
  enum class form { memory, temporary_file, input_again };

  /// Empty on both sides. `memory_limit` is the size past which a
  /// destination is not kept in memory; 0 keeps none there.
  /// `make_temporary_file` (open_temporary_file unless a test says
  /// otherwise) gives the temporary files.
  explicit kept_bytes(std::size_t memory_limit = default_memory_limit,
                      temporary_file_maker make_temporary_file = nullptr);
  ~kept_bytes();
  kept_bytes(const kept_bytes&) = delete;
  kept_bytes& operator=(const kept_bytes&) = delete;

  /// Makes `input`, not read yet, the source: the first pair's.
  void start(input_file input);

  /// Puts a source that begins at its input's first byte (the first one,
  /// and one read again) at byte `skip` of it, as input_file::skip_to does;
  /// a kept source begins past the skipped bytes already and stays where it
  /// is. Called once before the source is read.
  void skip_source(std::int32_t skip);

  /// The path the source's bytes come from, for messages.
  const std::string& source_path() const { return source_->path(); }

  /// The next bytes of the source, up to `size` of them; fewer only at its
  /// end, none after it: the kept bytes first, then the rest of its input.
  /// The view lasts until the next call of any member. The part read from
  /// the input is read in one request, so that a read that fails does so
  /// at the place and with the message ("couldn't read file" naming the
  /// input) of a source read from its input alone. Throws run_error naming
  /// the source's path when its temporary file cannot be read.
  std::span<const std::uint8_t> read(std::size_t size);

  /// Starts keeping a destination, named `path` in messages; once at the
  /// start and once after each `turn`. `expected_size`, where known (a regular file), is how many
  /// bytes it has past the skipped ones: memory for as many is taken at
  /// once, and one past the memory limit is not kept at all.
  void begin_destination(std::string path, std::optional<std::uint64_t> expected_size);

  /// Appends `size` bytes to the destination. While the source's kept
  /// bytes are in memory, the destination must not have passed the
  /// source's reading position unless those are all read: the bytes land
  /// where the source's have been read. Throws std::bad_alloc when neither
  /// a temporary file nor memory can take them, and run_error naming the
  /// destination's path when its temporary file cannot be read back.
  void keep(const std::uint8_t* data, std::size_t size);

  /// A block of at least `size` bytes to read the destination into before
  /// it is kept, the same for the whole run until a larger one is asked
  /// for: a run over many small frames would otherwise take and give back
  /// a block per pair (bench/compare's screen workload shows the cost). It
  /// never overlaps what `read` returns.
  std::uint8_t* destination_block(std::size_t size);

  /// The destination, open as `input` just past the bytes kept of it,
  /// becomes the source, to be read from its first kept byte; the old
  /// source is closed and its bytes released, and the destination side is
  /// empty.
  void turn(input_file input);

  /// How the source's kept bytes are held, for tests.
  form source_form() const { return source_form_; }

 private:
  bool source_kept_in_memory() const;
  void move_destination_on();
  void take_back_into_memory();

  std::size_t memory_limit_;
  temporary_file_maker make_temporary_file_;
  // Source and destination share this buffer while both are in memory; a
  // source held otherwise leaves it to the destination alone.
  std::vector<std::uint8_t> memory_;

  std::optional<input_file> source_;
  form source_form_ = form::memory;
  bool source_to_skip_ = false;     // begins at its input's first byte
  std::uint64_t kept_size_ = 0;     // bytes of the source kept before its input's rest
  std::uint64_t kept_at_ = 0;       // of which read so far
  stdio_file source_file_;          // the kept bytes, when in a temporary file
  std::unique_ptr<std::uint8_t[]> block_;  // what read returns when not in memory_
  std::size_t block_size_ = 0;

  std::string destination_path_;
  std::size_t destination_in_memory_ = 0;  // bytes of memory_ that are the destination's
  std::uint64_t destination_in_file_ = 0;
  stdio_file destination_file_;
  bool destination_regular_ = false;
  bool destination_read_again_ = false;  // kept nothing: its input is read again
  bool no_temporary_file_ = false;       // one could not be made or written: memory it is
  std::unique_ptr<std::uint8_t[]> destination_block_;  // not zero-filled
  std::size_t destination_block_size_ = 0;
};

#endif  // FRAMEPOKE_KEPT_BYTES_H_
