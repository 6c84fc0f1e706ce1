/*
 * Formats the progress window's counter text.
 */
#include "printengine/pass/spool_progress.h"

#include <cstdio>

namespace tkr {

std::string SpoolProgress::CounterText(int file, int files, int copy, int copies) {
  // At most 64 bytes are used: 19 fixed characters, four 11-character ints, terminator.
  char buf[96];
  std::snprintf(buf, sizeof buf, "File: %d of %d, Copy: %d/%d", file, files, copy, copies);
  return buf;
}

}  // namespace tkr
