// LiteralFinder: the byte search of re_prefilter, kept to occurrences that begin a character.
#include "regex/re_literal.h"

#include <cstdint>
#include <utility>

#include "regex/re_char.h"
#include "regex/re_prefilter.h"

namespace regex {

LiteralFinder::LiteralFinder(std::string needle)
    : scanner_(std::make_unique<const LiteralScanner>(std::move(needle))) {}

LiteralFinder::~LiteralFinder() = default;
LiteralFinder::LiteralFinder(LiteralFinder&&) noexcept = default;
LiteralFinder& LiteralFinder::operator=(LiteralFinder&&) noexcept = default;

std::size_t LiteralFinder::Next(std::string_view text, std::size_t from) const {
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  const std::size_t length = scanner_->Needle().size();
  std::size_t b = from;
  while (b + length <= n) {
    const std::size_t r = scanner_->Find(t, n, b);
    if (r >= n) break;
    if (!IsTrailByte(text.data() + b, text.data() + r)) return r;
    // An occurrence that begins on a second byte is none; the byte after it begins a character.
    b = r + 1;
  }
  return std::string_view::npos;
}

const std::string& LiteralFinder::Needle() const { return scanner_->Needle(); }

}  // namespace regex
