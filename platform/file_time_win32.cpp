// Local calendar moments to UTC file times by the system's time-zone rules
// (TzSpecificLocalTimeToSystemTime, not the C runtime's mktime, which reads its own TZ), and file times,
// creation time included, set through SetFileTime on Windows.
#include "platform/file_time.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

// What the last SetFileTimes of this thread handed to SetFileTime.
thread_local HandedFileTimes handed;

// Returns the file time that the system keeps for ns: whole 100-nanosecond units.
std::optional<std::int64_t> AsHanded(const std::optional<FILETIME>& time) {
  if (!time) return std::nullopt;
  return win32::ToNanoseconds(*time);
}

}  // namespace

namespace file_time_backend {

std::optional<std::int64_t> LocalToUtc(const LocalDateTime& local) {
  SYSTEMTIME local_time{};
  local_time.wYear = static_cast<WORD>(local.year);
  local_time.wMonth = static_cast<WORD>(local.month);
  local_time.wDay = static_cast<WORD>(local.day);
  local_time.wHour = static_cast<WORD>(local.hour);
  local_time.wMinute = static_cast<WORD>(local.minute);
  local_time.wSecond = static_cast<WORD>(local.second);
  local_time.wMilliseconds = static_cast<WORD>(local.millisecond);
  SYSTEMTIME utc{};
  FILETIME file_time{};
  // The current time zone's rules for that year, daylight saving included.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local_time, &utc) || !SystemTimeToFileTime(&utc, &file_time)) {
    return std::nullopt;
  }
  // The span of nanoseconds since 1970 in 64 bits ends in 2262 and begins in 1677.
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime);
  constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;
  constexpr std::int64_t kMaxTicks = INT64_MAX / 100 + kEpochTicks;
  constexpr std::int64_t kMinTicks = INT64_MIN / 100 + kEpochTicks;
  if (ticks > kMaxTicks || ticks < kMinTicks) return std::nullopt;
  return win32::ToNanoseconds(file_time);
}

}  // namespace file_time_backend

bool SetFileTimes(const File& file, std::optional<std::int64_t> modified_ns,
                  std::optional<std::int64_t> accessed_ns, std::optional<std::int64_t> created_ns) {
  if (!file.IsOpen()) return false;
  const std::optional<FILETIME> modified = modified_ns ? win32::ToFileTime(*modified_ns) : std::nullopt;
  const std::optional<FILETIME> accessed = accessed_ns ? win32::ToFileTime(*accessed_ns) : std::nullopt;
  const std::optional<FILETIME> created = created_ns ? win32::ToFileTime(*created_ns) : std::nullopt;
  // A time before 1601 has no file time.
  if ((modified_ns && !modified) || (accessed_ns && !accessed) || (created_ns && !created)) return false;
  handed = HandedFileTimes{AsHanded(modified), AsHanded(accessed), AsHanded(created)};
  // A time not given is handed over as it is now: a null pointer should leave it alone, but Wine then sets
  // the last access to the present.
  const HANDLE handle = win32::ToHandle(file.Handle());
  FILETIME now_created;
  FILETIME now_accessed;
  FILETIME now_modified;
  if (!GetFileTime(handle, &now_created, &now_accessed, &now_modified)) return false;
  return SetFileTime(handle, created ? &*created : &now_created, accessed ? &*accessed : &now_accessed,
                     modified ? &*modified : &now_modified) != 0;
}

HandedFileTimes LastHandedFileTimes() { return handed; }

std::optional<FileTimes> GetFileTimes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(win32::WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  FileTimes times;
  times.modified_ns = win32::ToNanoseconds(data.ftLastWriteTime);
  times.accessed_ns = win32::ToNanoseconds(data.ftLastAccessTime);
  if (data.ftCreationTime.dwLowDateTime != 0 || data.ftCreationTime.dwHighDateTime != 0) {
    times.created_ns = win32::ToNanoseconds(data.ftCreationTime);
  }
  return times;
}

std::optional<LocalDateTime> UtcToLocal(std::int64_t ns) {
  const std::optional<FILETIME> file_time = win32::ToFileTime(ns);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // The current time zone's rules for that year, as TzSpecificLocalTimeToSystemTime reads them back.
  if (!file_time || !FileTimeToSystemTime(&*file_time, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return std::nullopt;
  }
  return LocalDateTime{local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                       local.wMinute, local.wSecond, local.wMilliseconds};
}

}  // namespace platform
