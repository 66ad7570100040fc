#include "c64_roms.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace c64 {
namespace {

constexpr std::uint8_t lo(unsigned address) { return static_cast<std::uint8_t>(address & 0xff); }
constexpr std::uint8_t hi(unsigned address) { return static_cast<std::uint8_t>(address >> 8); }

void write_image(const std::filesystem::path& path, const bytes& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) throw std::runtime_error("couldn't write " + path.string());
}

}  // namespace

bytes kernal_image() {
  // Hand-assembled: the image must not need an assembler of its own to be
  // made, and it is short enough to check by eye against the addresses in
  // the header.
  const bytes code = {
      // $e000 reset
      0x78,                    // sei
      0xd8,                    // cld
      0xa2, 0xff,              // ldx #$ff
      0x9a,                    // txs
      // $01 before its direction register: with $00 set first, the port's
      // outputs would show the latch's zeros, all RAM, and the next
      // instruction would be fetched from under the ROM.
      0xa9, 0x37,              // lda #$37
      0x85, 0x01,              // sta $01
      0xa9, 0x2f,              // lda #$2f
      0x85, 0x00,              // sta $00
      0xa9, 0x7f,              // lda #$7f
      0x8d, 0x0d, 0xdc,        // sta $dc0d
      0x8d, 0x0d, 0xdd,        // sta $dd0d
      0xa9, lo(kernal_irq_end),  // lda #<irq_end
      0x8d, 0x14, 0x03,        // sta $0314
      0x8d, 0x18, 0x03,        // sta $0318
      0xa9, hi(kernal_irq_end),  // lda #>irq_end
      0x8d, 0x15, 0x03,        // sta $0315
      0x8d, 0x19, 0x03,        // sta $0319
      // $e025 wait
      0x4c, lo(kernal_wait), hi(kernal_wait),  // jmp wait
      // $e028 irq
      0x48,                    // pha
      0x8a,                    // txa
      0x48,                    // pha
      0x98,                    // tya
      0x48,                    // pha
      0x6c, 0x14, 0x03,        // jmp ($0314)
      // $e030 irq_end
      0x68,                    // pla
      0xa8,                    // tay
      0x68,                    // pla
      0xaa,                    // tax
      0x68,                    // pla
      0x40,                    // rti
      // $e036 nmi
      0x48,                    // pha
      0x8a,                    // txa
      0x48,                    // pha
      0x98,                    // tya
      0x48,                    // pha
      0x6c, 0x18, 0x03,        // jmp ($0318)
  };
  static_assert(kernal_irq == kernal_wait + 3 && kernal_irq_end == kernal_irq + 8 &&
                kernal_nmi == kernal_irq_end + 6);
  if (code.size() != kernal_nmi + 8 - kernal_reset || code[kernal_wait - kernal_reset] != 0x4c)
    throw std::logic_error("the KERNAL image's code and its addresses differ");
  bytes image(8192, 0x00);
  std::copy(code.begin(), code.end(), image.begin());
  auto vector = [&](unsigned at, unsigned target) {
    image[at - kernal_reset] = lo(target);
    image[at - kernal_reset + 1] = hi(target);
  };
  vector(0xfffa, kernal_nmi);
  vector(0xfffc, kernal_reset);
  vector(0xfffe, kernal_irq);
  return image;
}

bytes basic_image() { return bytes(8192, 0x60); }

bytes chargen_image() {
  // The sixteen digits, 3 pixels wide (bit 2 the leftmost) and 5 high.
  static constexpr std::array<std::array<std::uint8_t, 5>, 16> digit = {{
      {7, 5, 5, 5, 7},  // 0
      {2, 6, 2, 2, 7},  // 1
      {7, 1, 7, 4, 7},  // 2
      {7, 1, 3, 1, 7},  // 3
      {5, 5, 7, 1, 1},  // 4
      {7, 4, 7, 1, 7},  // 5
      {7, 4, 7, 5, 7},  // 6
      {7, 1, 2, 2, 2},  // 7
      {7, 5, 7, 5, 7},  // 8
      {7, 5, 7, 1, 7},  // 9
      {2, 5, 7, 5, 5},  // A
      {6, 5, 6, 5, 6},  // B
      {3, 4, 4, 4, 3},  // C
      {6, 5, 5, 5, 6},  // D
      {7, 4, 6, 4, 7},  // E
      {7, 4, 6, 4, 4},  // F
  }};
  bytes image(4096, 0x00);
  for (unsigned set = 0; set < 2; ++set) {
    for (unsigned code = 0; code < 128; ++code) {
      const unsigned base = set * 2048 + code * 8;
      if (code != 0x20) {
        for (unsigned row = 0; row < 5; ++row) {
          const unsigned high = digit[code >> 4][row], low = digit[code & 15][row];
          const unsigned pixels = high << 5 | low << 1;
          image[base + 1 + set + row] = static_cast<std::uint8_t>(pixels);
        }
      }
      for (unsigned row = 0; row < 8; ++row)
        image[base + 128 * 8 + row] = static_cast<std::uint8_t>(~image[base + row]);
    }
  }
  return image;
}

rom_files write_rom_files(const std::filesystem::path& folder) {
  rom_files files{folder / "kernal.bin", folder / "basic.bin", folder / "chargen.bin"};
  write_image(files.kernal, kernal_image());
  write_image(files.basic, basic_image());
  write_image(files.chargen, chargen_image());
  return files;
}

}  // namespace c64
