#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batch/hash64.h"

namespace batch {
namespace {

// The undo records compare a file's hash taken whole with one taken as the file was streamed in parts.
TEST(TextHash, DoesNotDependOnHowTheBytesAreCut) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
  for (const std::size_t length : {std::size_t{0}, std::size_t{7}, std::size_t{32}, std::size_t{33},
                                   std::size_t{100}, text.size()}) {
    const std::string_view whole = std::string_view(text).substr(0, length);
    const std::uint64_t expected = TextHashOf(whole);
    for (const std::size_t part : {std::size_t{1}, std::size_t{5}, std::size_t{31}, std::size_t{32},
                                   std::size_t{40}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in parts of " + std::to_string(part));
      TextHash hash;
      for (std::size_t at = 0; at < whole.size(); at += part) hash.Add(whole.substr(at, part));
      EXPECT_EQ(hash.Value(), expected);
    }
  }
}

// Every one-bit change at every offset, every shorter text and every text with one more zero byte has a
// hash of its own: a changed file must not pass for the one the run left.
TEST(TextHash, TellsNearTextsApart) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += static_cast<char>('a' + i % 26);
  std::set<std::uint64_t> seen;
  std::size_t made = 0;
  const auto add = [&](std::string_view bytes) {
    seen.insert(TextHashOf(bytes));
    ++made;
  };
  add(text);
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      add(changed);
    }
    add(std::string_view(text).substr(0, at));
    add(std::string(at + 1, '\0'));
  }
  EXPECT_EQ(seen.size(), made);
}

}  // namespace
}  // namespace batch
