// ROM images for VICE's x64sc that are the project's own, so that the C64
// tests run with Debian's VICE, which ships no ROMs, and copy nothing from
// a ROM dump.
#ifndef FRAMEPOKE_TESTS_VICE_C64_ROMS_H_
#define FRAMEPOKE_TESTS_VICE_C64_ROMS_H_

#include <cstdint>
#include <filesystem>
#include <vector>

namespace c64 {

using bytes = std::vector<std::uint8_t>;

/// Where the KERNAL image's pieces are, for tests that stop in them.
inline constexpr unsigned kernal_reset = 0xe000;  ///< the reset vector's target
inline constexpr unsigned kernal_wait = 0xe025;   ///< the loop the reset ends in
inline constexpr unsigned kernal_irq = 0xe028;    ///< the IRQ vector's target
inline constexpr unsigned kernal_nmi = 0xe036;    ///< the NMI vector's target
inline constexpr unsigned kernal_irq_end = 0xe030;  ///< pla tay pla tax pla rti

/// A KERNAL of 8192 bytes for $e000-$ffff. Its reset sets the stack, clears
/// decimal mode, banks BASIC, I/O and the KERNAL in ($01 = $37, $00 =
/// $2f), turns the CIAs' interrupts off, points the IRQ and NMI vectors at
/// $0314 and $0318 at its own handler end (`kernal_irq_end`) and waits,
/// interrupts held off. Its IRQ and NMI handlers push A, X and Y and jump
/// through $0314 and $0318, as the C64's do. Everything else is `brk`.
bytes kernal_image();

/// A BASIC of 8192 bytes for $a000-$bfff: every byte an `rts`, so that a
/// stray call returns at once.
bytes basic_image();

/// A character set of 4096 bytes, two sets of 256 characters of 8 by 8: the
/// first 128 of each show their own code as two hexadecimal digits of 3 by
/// 5 pixels ($20, the space, is blank), and the second 128 are the first
/// ones reversed, as the C64's reverse characters are. The second set
/// shows the digits one pixel lower, so that the two can be told apart.
bytes chargen_image();

/// The three image files in `folder`.
struct rom_files {
  std::filesystem::path kernal, basic, chargen;
};

/// Writes the three images into `folder` as kernal.bin, basic.bin and
/// chargen.bin; throws std::runtime_error when a file cannot be written.
rom_files write_rom_files(const std::filesystem::path& folder);

}  // namespace c64

#endif  // FRAMEPOKE_TESTS_VICE_C64_ROMS_H_
