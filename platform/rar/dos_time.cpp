/*
 * Packs a calendar time into the 32-bit DOS form and unpacks it again, clamping years the form
 * cannot hold when packing.
 */
#include "platform/rar/dos_time.h"

#include <algorithm>

namespace tkr {

uint32_t DosDateTimeFromTm(const std::tm& t) {
  int year = t.tm_year;  // years since 1900
  if (year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  year -= 80;
  if (year > 127) return ((127u << 9) | (12u << 5) | 31u) << 16 | (23u << 11) | (59u << 5) | 29u;
  uint32_t date = static_cast<uint32_t>(t.tm_mday) + 32u * static_cast<uint32_t>(t.tm_mon + 1) +
                  512u * static_cast<uint32_t>(year);
  // A leap second of 60 is first cut to 59, so the stored step is at most 29, read back as 58.
  uint32_t sec2 = static_cast<uint32_t>(std::min(t.tm_sec, 59) / 2);
  uint32_t time = sec2 + 32u * static_cast<uint32_t>(t.tm_min) + 2048u * static_cast<uint32_t>(t.tm_hour);
  return (date << 16) | (time & 0xFFFF);
}

std::tm TmFromDosDateTime(uint32_t dos) {
  uint32_t date = dos >> 16;
  uint32_t time = dos & 0xFFFF;
  std::tm t{};
  t.tm_mday = static_cast<int>(date & 31);
  t.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  t.tm_year = static_cast<int>(date >> 9) + 80;
  t.tm_hour = static_cast<int>(time >> 11);
  t.tm_min = static_cast<int>((time >> 5) & 63);
  t.tm_sec = static_cast<int>(time & 31) * 2;
  t.tm_isdst = -1;
  std::tm normal = t;
  // A month field of 0 arrives here as -1 and rolls back to December; if mktime fails, the raw
  // fields are returned.
  if (mktime(&normal) != static_cast<time_t>(-1)) return normal;
  return t;
}

}  // namespace tkr
