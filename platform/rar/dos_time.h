#pragma once
// DOS dates and times, as zip and RAR 4 headers record them: the date in the
// high 16 bits (day, month, years since 1980), the time in the low 16 bits
// (two-second steps, minutes, hours), in local time.
#include <cstdint>
#include <ctime>

namespace tkr {

// Times before 1980 become 1980-01-01 00:00:00, times after 2107 the last
// DOS second.
uint32_t DosDateTimeFromTm(const std::tm& t);
// The local calendar time of a DOS date and time, normalised by mktime
// (daylight saving decided by the system).
std::tm TmFromDosDateTime(uint32_t dos);

}  // namespace tkr
