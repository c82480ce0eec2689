// Local calendar moments checked field by field, the same on every system.
#include "platform/file_time.h"

namespace platform {

namespace file_time_backend {
// Returns the UTC file time of a local moment whose fields are in range, by the system's time-zone rules;
// nullopt for a moment that does not exist or lies outside the span.
std::optional<std::int64_t> LocalToUtc(const LocalDateTime& local);
}  // namespace file_time_backend

namespace {

// Returns the number of days of month (1 to 12) in the proleptic Gregorian calendar.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> LocalToUtcNanoseconds(const LocalDateTime& local) {
  if (local.year < 1 || local.year > 9999 || local.month < 1 || local.month > 12 || local.day < 1 ||
      local.day > DaysInMonth(local.year, local.month) || local.hour < 0 || local.hour > 23 ||
      local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 59 ||
      local.millisecond < 0 || local.millisecond > 999) {
    return std::nullopt;
  }
  return file_time_backend::LocalToUtc(local);
}

}  // namespace platform
