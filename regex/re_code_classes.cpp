// CodeClasses: cutting the codes into classes, and the bytes that begin characters of given classes.
#include "regex/re_code_classes.h"

#include <algorithm>
#include <new>
#include <utility>

#include "regex/re_prefilter.h"

namespace regex {

CodeClasses::CodeClasses(const FastNfa& nfa) {
  std::vector<std::pair<std::uint32_t, int>> events;
  events.reserve(nfa.ranges.size() * 2 + 6);
  for (const NfaRange& r : nfa.ranges) {
    events.emplace_back(r.lo, 1);
    events.emplace_back(std::uint32_t{r.hi} + 1, -1);
  }
  for (const std::uint32_t forced : {10u, 11u, 13u, 14u, 1u, std::uint32_t{kHighestTextCode} + 1}) {
    events.emplace_back(forced, 0);
  }
  std::sort(events.begin(), events.end());
  // Single bytes sit below 0x100 and double-byte codes at 0x8100 and above, so one table holds both.
  cls.reset(static_cast<std::uint16_t*>(std::calloc(65536, sizeof(std::uint16_t))));
  if (!cls) throw std::bad_alloc();
  rep.assign(1, 1);
  int coverage = 0;
  std::size_t e = 0;
  while (e < events.size()) {
    const std::uint32_t lo = events[e].first;
    while (e < events.size() && events[e].first == lo) coverage += events[e++].second;
    if (e == events.size() || lo > kHighestTextCode) break;
    const std::uint32_t hi = events[e].first;  // exclusive
    if (coverage == 0 && lo != 10 && lo != 13) continue;
    const auto c = static_cast<std::uint16_t>(rep.size());
    rep.push_back(static_cast<TREChar>(lo));
    if (lo < 256) std::fill(cls.get() + lo, cls.get() + std::min<std::uint32_t>(hi, 256), c);
    if (hi > 0x8100) std::fill(cls.get() + std::max<std::uint32_t>(lo, 0x8100), cls.get() + hi, c);
  }
  count = static_cast<int>(rep.size());
  lf = cls[10];
  cr = cls[13];
}

std::optional<std::array<std::uint8_t, 256>> CodeClasses::BytesLeaving(const std::vector<std::uint8_t>& stays,
                                                                       int cost_limit) const {
  // A lead byte leaves when one of its double-byte characters does; as the text's last byte it is
  // never scanned for.
  std::array<std::uint8_t, 256> leaves{};
  int cost = 0;
  for (int b = 1; b < 256; ++b) {
    bool left = stays[cls[static_cast<std::size_t>(b)]] == 0;
    if (IsLeadByte(static_cast<unsigned char>(b))) {
      left = false;
      for (int trail = 1; trail < 256 && !left; ++trail) {
        left = stays[cls[static_cast<std::size_t>(b) << 8 | static_cast<std::size_t>(trail)]] == 0;
      }
    }
    if (!left) continue;
    leaves[static_cast<std::size_t>(b)] = 1;
    cost += ByteFrequency(static_cast<std::uint8_t>(b));
    if (cost > cost_limit) return std::nullopt;
  }
  return leaves;
}

}  // namespace regex
