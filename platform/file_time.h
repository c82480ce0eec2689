// Local calendar times turned into file times, and file times set on an open file.
//
// File times are nanoseconds since 1970-01-01 00:00:00 UTC, which spans the years 1677 to 2262.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

namespace platform {

// A moment in local time, field by field (month 1 to 12, day 1 to 31, millisecond 0 to 999).
struct LocalDateTime {
  int year = 1970;      // full year, e.g. 2024
  int month = 1;        // 1 = January
  int day = 1;          // day of the month
  int hour = 0;         // 0 to 23
  int minute = 0;       // 0 to 59
  int second = 0;       // 0 to 59
  int millisecond = 0;  // 0 to 999
};

// The times of a file as the file system reports them.
struct FileTimes {
  std::int64_t modified_ns = 0;            // last write
  std::int64_t accessed_ns = 0;            // last access
  std::optional<std::int64_t> created_ns;  // birth time, where the file system records it
};

#ifdef _WIN32
// Windows sets a file's creation time like its other times.
inline constexpr bool kCanSetCreationTime = true;
#else
// Linux offers no call that sets a file's creation (birth) time: the kernel sets it when the file is made.
inline constexpr bool kCanSetCreationTime = false;
#endif

// Returns the UTC file time of a local moment, using the time-zone offset (daylight saving included) in force
// at that moment; returns nullopt for fields out of range, a date that does not exist, or a moment outside
// the span.
std::optional<std::int64_t> LocalToUtcNanoseconds(const LocalDateTime& local);

// Sets the last-write, last-access and/or creation time of an open file, leaving a time that is not given
// as it is; returns false when the File is invalid or the system refuses (a creation time, where
// kCanSetCreationTime is false).
bool SetFileTimes(const File& file, std::optional<std::int64_t> modified_ns,
                  std::optional<std::int64_t> accessed_ns, std::optional<std::int64_t> created_ns = std::nullopt);

// The times that the last SetFileTimes of the calling thread handed to the system, as it handed them (a
// file time is rounded to the system's unit). Not every file system keeps every time (Wine keeps no
// creation time), so tests check what reached the system here.
struct HandedFileTimes {
  std::optional<std::int64_t> modified_ns;
  std::optional<std::int64_t> accessed_ns;
  std::optional<std::int64_t> created_ns;
};
HandedFileTimes LastHandedFileTimes();

// Returns the times of the file at path (links followed), or nullopt when they cannot be read.
std::optional<FileTimes> GetFileTimes(const std::string& path);

// Returns the local moment of a UTC file time by the time-zone rules in force on it; nullopt when the
// system cannot convert it.
std::optional<LocalDateTime> UtcToLocal(std::int64_t ns);

}  // namespace platform
