// The comparison of one source and destination image: which offsets must
// receive which value.
#ifndef FRAMEPOKE_DIFFERENCE_TABLE_H_
#define FRAMEPOKE_DIFFERENCE_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "difference_scan.h"
#include "input_file.h"
#include "kept_bytes.h"

/// For every destination value 0..255, the offsets where the destination
/// holds that value and the source does not.
struct difference_table {
  /// Indexed by destination byte value; offsets ascend within an entry.
  value_offsets entries;

  /// Heap memory held by the entries, for measurements.
  std::size_t memory_bytes() const;
};

/// Compares `source` with `destination` from byte `skip` on (a negative
/// `skip` leaves both at their first byte). The source alone sets the length
/// of the comparison: the destination is read only as far as the source
/// reaches, and not at all for an empty source. Both are read as streams in
/// blocks of 64 KiB and never held whole. Throws run_error when a read fails
/// ("couldn't read file" naming that file) and when the destination ends
/// before the source ("destination file ... is shorter than source file").
difference_table build_difference_table(input_file& source, input_file& destination,
                                        std::int32_t skip);

/// The same, for a pair of a run over more than two inputs: the source is
/// `kept`'s (kept_bytes::start for the first pair, the previous pair's
/// destination after it), read in the same blocks, from `skip` on, as a
/// source read from its input alone, so that every table and every failure
/// are the ones of such a pair. With `keep_destination`, the destination is
/// the next pair's source: the bytes compared of it go to `kept`, which then
/// takes it over, still open, as its source (kept_bytes::turn); it is read
/// no further than for any other pair. Otherwise it is closed.
difference_table build_difference_table(kept_bytes& kept, input_file destination,
                                        std::int32_t skip, bool keep_destination);

#endif  // FRAMEPOKE_DIFFERENCE_TABLE_H_
