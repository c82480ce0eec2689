// Text kinds by byte-order mark and UTF-8 validity; see text_kind.h.
#include "batch/text_kind.h"

#include <algorithm>

namespace batch {

TextKind ByteOrderMarkKind(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return TextKind::kUtf8Bom;
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return TextKind::kUtf16;
  return TextKind::kShiftJis;
}

TextKind DetectTextKind(std::string_view bytes) {
  TextKindScanner scanner;
  scanner.Feed(bytes);
  return scanner.Kind();
}

void TextKindScanner::Feed(std::string_view piece) {
  const int take = std::min<int>(3 - head_size_, static_cast<int>(piece.size()));
  std::copy_n(piece.data(), take, head_ + head_size_);
  head_size_ += take;
  if (!invalid_) CheckUtf8(piece);
}

TextKind TextKindScanner::Kind() const {
  const TextKind by_mark = ByteOrderMarkKind(std::string_view(head_, head_size_));
  if (by_mark != TextKind::kShiftJis) return by_mark;
  // A sequence cut off by the end of the file is no UTF-8 either.
  return !invalid_ && owed_ == 0 && non_ascii_ ? TextKind::kUtf8 : TextKind::kShiftJis;
}

void TextKindScanner::CheckUtf8(std::string_view piece) {
  // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
  for (const char ch : piece) {
    const auto byte = static_cast<unsigned char>(ch);
    if (owed_ > 0) {
      if (byte < low_ || byte > high_) {
        invalid_ = true;
        return;
      }
      --owed_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    non_ascii_ = true;
    if (byte >= 0xC2 && byte <= 0xDF) {
      owed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      owed_ = 2;
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      owed_ = 3;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
    } else {
      invalid_ = true;
      return;
    }
  }
}

}  // namespace batch
