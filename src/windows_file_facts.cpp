#include "windows_file_facts.h"

bool same_windows_file(const windows_file_facts& a, const windows_file_facts& b) {
  if (a.index != b.index) return false;
  // Wine tells a standard handle's index (the inode) but not its volume.
  if (!a.volume || !b.volume || *a.volume == *b.volume) return true;
  return a.size == b.size && a.creation_time == b.creation_time &&
         a.last_write_time == b.last_write_time;
}
