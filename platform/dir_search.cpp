// Folder listing, the part that is the same on every system: wildcard matching and the case-blind name
// order.
#include "platform/dir_search.h"

#include <algorithm>

namespace platform {

namespace {

// ASCII case folding only: names are UTF-8 bytes, and bytes of multi-byte characters must stay apart. Folding
// to upper case puts "_" and the other bytes between "Z" and "a" after the letters, as the file systems that
// sort names without regard to case do.
unsigned char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 0x20) : b;
}

// Matches "*" and "?" by the greedy two-pointer method: on a mismatch, retry from the last "*" with one more
// byte given to it. Linear in practice, O(mask * name) at worst.
bool PlainMatch(std::string_view mask, std::string_view name) {
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == '?' || Fold(mask[m]) == Fold(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MaskMatches(std::string_view mask, std::string_view name) {
  if (PlainMatch(mask, name)) return true;
  // A trailing ".*" stands for "any extension or none", which is what lets "*.*" list every name.
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
         PlainMatch(mask.substr(0, mask.size() - 2), name);
}

bool NameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char fa = Fold(a[i]);
    const unsigned char fb = Fold(b[i]);
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ in letter case only: a fixed order, so that a listing is the same every time.
  return a < b;
}

}  // namespace platform
