// What every Windows backend file needs: UTF-8 <-> UTF-16 at the edge, paths in the form the wide calls
// take, and file times. For the platform layer's *_win32.cpp files only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Returns utf8 as UTF-16; invalid bytes become U+FFFD (a name that came from the system is always valid).
std::wstring Widen(std::string_view utf8);
// Returns wide as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);

// Returns path as the wide calls take it: both separators as "\", and an absolute path beyond the classic
// limit of 260 characters in its "\\?\" form (which the system takes as it is, so it must be full).
std::wstring WidePath(const std::string& path);

// Nanoseconds since 1970 of a FILETIME (100-nanosecond units since 1601).
std::int64_t ToNanoseconds(const FILETIME& time);
std::int64_t ToNanoseconds(const LARGE_INTEGER& time);
// The FILETIME of nanoseconds since 1970 (rounded down to 100 ns), or nullopt before 1601.
std::optional<FILETIME> ToFileTime(std::int64_t ns);

// The HANDLE that a NativeHandle holds.
inline HANDLE ToHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace platform::win32
