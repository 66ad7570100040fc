// What framepoke-cost does differently on Windows.
#ifndef FRAMEPOKE_COST_PLATFORM_H_
#define FRAMEPOKE_COST_PLATFORM_H_

/// Makes standard input give its bytes as they are, as a file opened with
/// "rb" does: on Windows it is a text stream, which drops the CR of CR LF
/// and ends at the first 0x1a byte. Nothing to do elsewhere.
void read_standard_input_as_bytes();

#endif  // FRAMEPOKE_COST_PLATFORM_H_
