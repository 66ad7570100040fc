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

/// The table of the next pair of `inputs` (pair_reader::read_pair): its
/// source and `destination`, each from the run's skip on, read as streams
/// in blocks of 64 KiB and never held whole. With `followed`, `destination`
/// is the next pair's source.
difference_table build_difference_table(pair_reader& inputs, input_file destination,
                                        bool followed);

/// The same for `source` and `destination` alone, from byte `skip` on (a
/// negative `skip` leaves both at their first byte); `destination` stays
/// open, read no further than the source reaches.
difference_table build_difference_table(input_file source, input_file& destination,
                                        std::int32_t skip);

#endif  // FRAMEPOKE_DIFFERENCE_TABLE_H_
