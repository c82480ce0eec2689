// UTF-16 conversions, wide paths and file times for the Windows backend.
#include "platform/wide_win32.h"

namespace platform::win32 {

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 116'444'736'000'000'000;
// The longest path the calls take without the "\\?\" form, terminating zero included.
constexpr std::size_t kClassicLimit = 260;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Widen(path);
  // "\\?\" paths are taken literally, separators included.
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.size() < kClassicLimit - 12) return wide;  // room for a name that a folder's caller appends
  const bool drive = wide.size() >= 3 && wide[1] == L':' && IsSeparator(wide[2]);
  const bool unc = wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1]);
  if (drive) return L"\\\\?\\" + wide;
  if (unc) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;
}

std::int64_t ToNanoseconds(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kEpochDifference) * 100;
}

std::int64_t ToNanoseconds(const LARGE_INTEGER& time) { return (time.QuadPart - kEpochDifference) * 100; }

std::optional<FILETIME> ToFileTime(std::int64_t ns) {
  // Floor division, so that a moment before 1970 rounds towards the past like every other one.
  std::int64_t ticks = ns / 100;
  if (ns % 100 < 0) --ticks;
  ticks += kEpochDifference;
  if (ticks < 0) return std::nullopt;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFF);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return time;
}

}  // namespace platform::win32
