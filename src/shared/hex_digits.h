// The hexadecimal digits every program writes.
#ifndef FRAMEPOKE_HEX_DIGITS_H_
#define FRAMEPOKE_HEX_DIGITS_H_

/// The lowercase hexadecimal digits, each at its value: hex_digits[v & 0xf]
/// is the digit of v's low four bits.
inline constexpr char hex_digits[] = "0123456789abcdef";

#endif  // FRAMEPOKE_HEX_DIGITS_H_
