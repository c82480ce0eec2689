// Local calendar moments to UTC file times by mktime, and file times set through futimens, on Linux.
#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace platform {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// What the last SetFileTimes of this thread handed to futimens.
thread_local HandedFileTimes handed;

// Returns seconds and nanoseconds as a timespec, rounding towards minus infinity so that tv_nsec is never
// negative.
timespec ToTimespec(std::int64_t ns) {
  std::int64_t sec = ns / kNanosPerSecond;
  std::int64_t rest = ns % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rest);
  return ts;
}

// Returns seconds and nanoseconds as one count, or nullopt when it leaves the span.
std::optional<std::int64_t> ToNanoseconds(std::int64_t sec, std::int64_t nsec) {
  std::int64_t ns = 0;
  if (__builtin_mul_overflow(sec, kNanosPerSecond, &ns) || __builtin_add_overflow(ns, nsec, &ns)) {
    return std::nullopt;
  }
  return ns;
}

}  // namespace

namespace file_time_backend {

std::optional<std::int64_t> LocalToUtc(const LocalDateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // -1 lets the time-zone rules decide whether daylight saving time was in force on that date, so a summer
  // date gets the summer offset even when the conversion runs in winter.
  tm.tm_isdst = -1;
  // mktime leaves tm_wday alone only when it fails; -1 can also be a valid result, so it cannot tell.
  tm.tm_wday = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (tm.tm_wday == -1) return std::nullopt;
  return ToNanoseconds(static_cast<std::int64_t>(seconds),
                       static_cast<std::int64_t>(local.millisecond) * 1'000'000);
}

}  // namespace file_time_backend

bool SetFileTimes(const File& file, std::optional<std::int64_t> modified_ns,
                  std::optional<std::int64_t> accessed_ns, std::optional<std::int64_t> created_ns) {
  if (!file.IsOpen() || created_ns) return false;
  timespec times[2]{};
  if (accessed_ns) {
    times[0] = ToTimespec(*accessed_ns);
  } else {
    times[0].tv_nsec = UTIME_OMIT;
  }
  if (modified_ns) {
    times[1] = ToTimespec(*modified_ns);
  } else {
    times[1].tv_nsec = UTIME_OMIT;
  }
  handed = HandedFileTimes{modified_ns, accessed_ns, std::nullopt};
  return futimens(static_cast<int>(file.Handle()), times) == 0;
}

HandedFileTimes LastHandedFileTimes() { return handed; }

std::optional<FileTimes> GetFileTimes(const std::string& path) {
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return std::nullopt;
  FileTimes times;
  const auto modified = ToNanoseconds(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  const auto accessed = ToNanoseconds(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
  if (!modified || !accessed) return std::nullopt;
  times.modified_ns = *modified;
  times.accessed_ns = *accessed;
  if ((st.stx_mask & STATX_BTIME) != 0)
    times.created_ns = ToNanoseconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
  return times;
}

std::optional<LocalDateTime> UtcToLocal(std::int64_t ns) {
  const timespec ts = ToTimespec(ns);
  std::tm tm{};
  if (localtime_r(&ts.tv_sec, &tm) == nullptr) return std::nullopt;
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min,         tm.tm_sec,     static_cast<int>(ts.tv_nsec / 1'000'000)};
}

}  // namespace platform
