// LiteralFinder: the occurrences of one plain byte string in a code page 932 text that begin a
// character, found through two of the string's rarest bytes (32 bytes at a time where the processor
// allows). The text replacement's plain search and the engine's search of a pattern that spells one
// string both use it, so that the two agree on which occurrences count.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace regex {

class LiteralScanner;

// Finds one non-empty byte string; an occurrence that begins on the second byte of a double-byte
// character is none.
class LiteralFinder {
 public:
  // Prepares the search for needle, which is not empty.
  explicit LiteralFinder(std::string needle);
  ~LiteralFinder();
  LiteralFinder(LiteralFinder&&) noexcept;
  LiteralFinder& operator=(LiteralFinder&&) noexcept;

  // Returns the first occurrence in text at or after from (which begins a character) that begins a
  // character, or std::string_view::npos.
  std::size_t Next(std::string_view text, std::size_t from) const;
  // The string searched for.
  const std::string& Needle() const;

 private:
  // The byte search; kept out of this header, which is part of the engine's public surface.
  std::unique_ptr<const LiteralScanner> scanner_;
};

}  // namespace regex
