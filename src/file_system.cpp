/*
 * Decides whether two identities mean one object, the wide look settling it alone where both sides
 * have one.
 */
#include "file_system.h"

bool file_identity::look::operator==(const look& other) const {
  if (index != other.index) return false;
  if (!volume || !other.volume || *volume == *other.volume) return true;
  // Two empty optionals compare equal, hence the test for a value first.
  return size_and_times && size_and_times == other.size_and_times;
}

bool file_identity::operator==(const file_identity& other) const {
  if (wide && other.wide) return *wide == *other.wide;
  return narrow && other.narrow && *narrow == *other.narrow;
}
