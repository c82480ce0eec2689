// The texts that the platform layer puts into its exceptions, in one place.
//
// "%s" stands for a path (UTF-8 bytes, as the file system holds them) or a character; FormatMessage fills it.
#pragma once

#include <string>
#include <string_view>

namespace platform::msg {

// A file cannot be opened (missing, a folder, or held by another opener).
inline constexpr char kFOpenError[] = "ファイル %s は開けません";
// A file cannot be created or cut to zero length (read-only, held by another opener, no right to write).
inline constexpr char kFCreateError[] = "ファイル %s を作成できません";
// Reading an open file failed part-way (an input/output error of the device).
inline constexpr char kReadError[] = "ファイル %s を読み込めません";
// Writing an open file failed part-way (for example a full disk).
inline constexpr char kWriteError[] = "ファイル %s に書き込めません";
// A written file may not have reached the disk: flushing its file system failed (one line per file).
inline constexpr char kFlushError[] = "ファイル %s はディスクに書き込まれていない可能性があります";
// A typed character has no code in code page 932; %s is the character and its code point.
inline constexpr char kNotInCodePage[] = "文字 %s はシフトJIS（コードページ 932）で表せません";
// Typed text is not valid UTF-8; %s is the offending byte in hexadecimal.
inline constexpr char kBadUtf8[] = "UTF-8 として正しくないバイト %s があります";

// The C library offers no converter for code page 932 (an incomplete installation).
inline constexpr char kNoConverter[] = "コードページ 932 の変換表が見つかりません";

// Returns text with its first "%s" replaced by arg (text unchanged when it holds none).
std::string FormatMessage(std::string_view text, std::string_view arg);

}  // namespace platform::msg
