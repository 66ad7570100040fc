// What Windows says of an open file, and when two such reports are of one
// file. Kept apart from the calls that gather them (file_system_windows.cpp)
// so that the rule can be tested anywhere.
#ifndef FRAMEPOKE_WINDOWS_FILE_FACTS_H_
#define FRAMEPOKE_WINDOWS_FILE_FACTS_H_

#include <array>
#include <cstdint>
#include <optional>

/// One look at an open file: its volume serial number and file index, as
/// one call gives them (the 128-bit FileIdInfo, or the narrower numbers of
/// GetFileInformationByHandle, which leave the rest of `index` zero), and
/// its size and times.
struct windows_file_facts {
  /// The volume's serial number; nothing where the system cannot tell it
  /// (Wine, for a standard handle it was started with on a Unix file).
  std::optional<std::uint64_t> volume;
  std::array<unsigned char, 16> index{};
  std::uint64_t size = 0;
  std::uint64_t creation_time = 0;    ///< FILETIME, 100 ns since 1601
  std::uint64_t last_write_time = 0;  ///< FILETIME
};

/// Whether `a` and `b` are of the same file: the same file index, and the
/// same volume serial number (or one not known), or, where the two serials
/// differ, the same size, creation and last-write time. One file reached
/// through two names can show two serials: Wine may give each drive letter
/// its own, and a share or a subst drive need not pass the local volume's
/// on. A second file whose index, size and times all match one on another
/// volume is taken for it, and the run refused: the safe side.
bool same_windows_file(const windows_file_facts& a, const windows_file_facts& b);

#endif  // FRAMEPOKE_WINDOWS_FILE_FACTS_H_
