// GroupLists::PrepareSkip: the skip scan, which tells from the first bytes of a position whether a
// search in the idle list can pass it over.
//
// From the idle list (only a fresh start, not at a line head), a position can be passed over when the
// group starting there can never match: it then only holds NFA states that a later group would hold to
// no end. That is so when the initial set neither matches at the position nor moves on its character,
// and the character is no LF that starts a line head; or when the set it moves to neither matches nor
// moves on the character after it. Only single states are built here (one per first character class at
// most), so no list that a search holds is touched.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "regex/re_group_lists.h"

namespace regex {
namespace {

// The most pairs whose third byte is worked out.
constexpr std::size_t kMostThirds = 2048;

// Works out the pairs and thirds for one pattern and separator.
class SkipPlanner {
 public:
  // Works out the first states for the separator's class sep_cls.
  SkipPlanner(const FastNfa& nfa, const CodeClasses& classes, SingleStates& states, std::uint32_t sep_cls)
      : nfa_(nfa),
        classes_(classes),
        states_(states),
        class_words_((static_cast<std::size_t>(classes.count) + 63) / 64),
        first_(static_cast<std::size_t>(classes.count), kUnknown) {
    FindFirstStates(sep_cls);
  }

  // Allows in pairs every byte pair that can begin a match, and limits their third bytes.
  void Plan(BytePairScanner& pairs) {
    AllowPairs(pairs);
    LimitThirds(pairs);
    pairs.Finish();
  }

 private:
  // Per class of a first character, sets first_ to kDead when no match can begin with it, to the
  // state reached, or to kUnknown when any character may follow.
  void FindFirstStates(std::uint32_t sep_cls);
  // Returns the index in rows_ of the second bytes that can go on from state a, worked out if new.
  std::size_t RowOf(std::int32_t a);
  // Marks in alive_ the classes that state a reads.
  void MarkClassesRead(std::int32_t a);
  // Fills trail_classes_ once.
  void PrepareTrailClasses();
  // Allows the pairs.
  void AllowPairs(BytePairScanner& pairs);
  // Returns the third bytes that can follow the allowed pair (b0, b1), or nothing when any may (or
  // the pair is not worth it).
  std::optional<std::array<std::uint8_t, 256>> ThirdsOf(int b0, int b1);
  // Returns the third bytes after lead byte b1 that make a character that the state of rows_[row]
  // reads; worked out once per row and lead byte, as many first bytes lead to the same state.
  const std::array<std::uint8_t, 256>& LeadThirds(std::size_t row, int b1);
  // Limits the third bytes of the allowed pairs while they are few.
  void LimitThirds(BytePairScanner& pairs);

  // The pattern, its classes and its single states.
  const FastNfa& nfa_;
  const CodeClasses& classes_;
  SingleStates& states_;
  // Words in a set of classes.
  std::size_t class_words_;
  // Per class of a first character: kDead, the state reached, or kUnknown (see FindFirstStates).
  std::vector<std::int32_t> first_;
  // Per lead byte, the classes of its double-byte characters (class_words_ words each); empty until
  // needed.
  std::vector<std::uint64_t> trail_classes_;
  // The states whose rows are worked out, their rows (1 for a byte that goes on), and per state the
  // classes its NFA states read (class_words_ words each).
  std::vector<std::int32_t> row_of_state_;
  std::vector<std::array<std::uint8_t, 256>> rows_;
  std::vector<std::uint64_t> alive_of_;
  // Per row and lead byte, 1 + the index of its thirds in lead_thirds_, or 0 while not worked out.
  std::vector<std::uint32_t> lead_thirds_of_;
  std::vector<std::array<std::uint8_t, 256>> lead_thirds_;
  // Scratch: the classes read.
  std::vector<std::uint64_t> alive_;
};

void SkipPlanner::FindFirstStates(std::uint32_t sep_cls) {
  const std::int32_t initial = states_.Initial();
  const std::uint8_t f = states_.Flags(initial);
  if ((f & kAcc) != 0 || classes_.count > 4096) return;
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(classes_.count); ++c) {
    const bool matches = (f & kTail) != 0 && c == sep_cls;
    const bool head = nfa_.head_used && c == classes_.lf;
    if (matches || head) continue;
    const std::int32_t to = states_.Next(initial, c);
    const bool ends = to != kDead && (states_.Flags(to) & (kAcc | kTail)) != 0;
    first_[c] = ends || classes_.count > 1024 ? (to == kDead ? kDead : kUnknown) : to;
  }
}

void SkipPlanner::PrepareTrailClasses() {
  trail_classes_.assign(256 * class_words_, 0);
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::uint32_t c =
          classes_.Of(static_cast<std::size_t>(lead) << 8 | static_cast<std::size_t>(trail));
      trail_classes_[static_cast<std::size_t>(lead) * class_words_ + c / 64] |= std::uint64_t{1} << (c % 64);
    }
  }
}

void SkipPlanner::MarkClassesRead(std::int32_t a) {
  alive_.assign(class_words_, 0);
  const std::uint64_t* s = states_.SetOf(a);
  const std::vector<TREChar>& rep = classes_.rep;
  for (std::size_t w = 0; w < nfa_.words; ++w) {
    for (std::uint64_t bits = s[w]; bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      for (std::uint32_t r = nfa_.range_begin[i]; r < nfa_.range_begin[i + 1]; ++r) {
        // Classes are numbered in the order of their codes, so those within a label are a run.
        auto c = static_cast<std::size_t>(std::lower_bound(rep.begin() + 1, rep.end(), nfa_.ranges[r].lo) -
                                          rep.begin());
        for (; c < rep.size() && rep[c] <= nfa_.ranges[r].hi; ++c)
          alive_[c / 64] |= std::uint64_t{1} << (c % 64);
      }
    }
  }
}

std::size_t SkipPlanner::RowOf(std::int32_t a) {
  // A lead byte goes on when one of its double-byte characters does, or when it stands last as a
  // one-byte code.
  for (std::size_t i = 0; i < row_of_state_.size(); ++i) {
    if (row_of_state_[i] == a) return i;
  }
  if (trail_classes_.empty()) PrepareTrailClasses();
  MarkClassesRead(a);
  std::array<std::uint8_t, 256> row{};
  for (int b = 1; b < 256; ++b) {
    const std::uint32_t c = classes_.Of(static_cast<std::size_t>(b));
    bool goes_on = (alive_[c / 64] >> (c % 64) & 1) != 0;
    for (std::size_t w = 0; w < class_words_ && !goes_on && IsLeadByte(static_cast<unsigned char>(b)); ++w) {
      goes_on = (alive_[w] & trail_classes_[static_cast<std::size_t>(b) * class_words_ + w]) != 0;
    }
    row[static_cast<std::size_t>(b)] = goes_on ? 1 : 0;
  }
  row_of_state_.push_back(a);
  rows_.push_back(row);
  alive_of_.insert(alive_of_.end(), alive_.begin(), alive_.end());
  return rows_.size() - 1;
}

void SkipPlanner::AllowPairs(BytePairScanner& pairs) {
  for (int b0 = 1; b0 < 256; ++b0) {
    const auto first_byte = static_cast<std::uint8_t>(b0);
    if (IsLeadByte(first_byte)) {
      // The pair is the character itself; its set must not be empty.
      for (int b1 = 1; b1 < 256; ++b1) {
        if (first_[classes_.Of(static_cast<std::size_t>(b0) << 8 | static_cast<std::size_t>(b1))] != kDead) {
          pairs.Allow(first_byte, static_cast<std::uint8_t>(b1));
        }
      }
      continue;
    }
    const std::int32_t to = first_[classes_.Of(first_byte)];
    if (to == kDead) continue;
    const std::size_t row = to == kUnknown ? 0 : RowOf(to);
    for (int b1 = 1; b1 < 256; ++b1) {
      if (to == kUnknown || rows_[row][static_cast<std::size_t>(b1)] != 0) {
        pairs.Allow(first_byte, static_cast<std::uint8_t>(b1));
      }
    }
  }
}

std::optional<std::array<std::uint8_t, 256>> SkipPlanner::ThirdsOf(int b0, int b1) {
  // The third byte is worked out as the second was.
  const bool lead = IsLeadByte(static_cast<unsigned char>(b0));
  const std::int32_t s1 = lead ? kUnknown : first_[classes_.Of(static_cast<std::size_t>(b0))];
  std::array<std::uint8_t, 256> third{};
  if (!lead && IsLeadByte(static_cast<unsigned char>(b1))) return LeadThirds(RowOf(s1), b1);
  const std::int32_t s2 =
      lead ? first_[classes_.Of(static_cast<std::size_t>(b0) << 8 | static_cast<std::size_t>(b1))]
           : states_.Next(s1, classes_.Of(static_cast<std::size_t>(b1)));
  if (s2 == kUnknown || (s2 != kDead && (states_.Flags(s2) & (kAcc | kTail)) != 0)) return std::nullopt;
  if (s2 != kDead) third = rows_[RowOf(s2)];
  return third;
}

const std::array<std::uint8_t, 256>& SkipPlanner::LeadThirds(std::size_t row, int b1) {
  const std::size_t key = row * 256 + static_cast<std::size_t>(b1);
  if (lead_thirds_of_.size() <= key) lead_thirds_of_.resize((row + 1) * 256, 0);
  if (lead_thirds_of_[key] != 0) return lead_thirds_[lead_thirds_of_[key] - 1];
  // The second character is the second byte with the third.
  const std::uint64_t* classes_read = alive_of_.data() + row * class_words_;
  std::array<std::uint8_t, 256> third{};
  for (int b2 = 1; b2 < 256; ++b2) {
    const std::uint32_t c = classes_.Of(static_cast<std::size_t>(b1) << 8 | static_cast<std::size_t>(b2));
    third[static_cast<std::size_t>(b2)] = (classes_read[c / 64] >> (c % 64) & 1) != 0 ? 1 : 0;
  }
  lead_thirds_.push_back(third);
  lead_thirds_of_[key] = static_cast<std::uint32_t>(lead_thirds_.size());
  return lead_thirds_.back();
}

void SkipPlanner::LimitThirds(BytePairScanner& pairs) {
  std::vector<std::pair<std::uint16_t, std::array<std::uint8_t, 256>>> thirds;
  for (int b0 = 1; b0 < 256 && thirds.size() <= kMostThirds; ++b0) {
    const bool lead = IsLeadByte(static_cast<unsigned char>(b0));
    if (!lead && first_[classes_.Of(static_cast<std::size_t>(b0))] < 0) continue;
    for (int b1 = 1; b1 < 256 && thirds.size() <= kMostThirds; ++b1) {
      if (!pairs.Allowed(static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1))) continue;
      if (auto third = ThirdsOf(b0, b1))
        thirds.emplace_back(static_cast<std::uint16_t>(b0 << 8 | b1), *third);
    }
  }
  if (thirds.size() > kMostThirds) return;
  for (const auto& [pair, third] : thirds) {
    if (!pairs.LimitThird(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair & 0xFF),
                          third)) {
      return;
    }
  }
}

}  // namespace

void GroupLists::PrepareSkip() {
  pairs_.Clear();
  skip_ready_ = true;
  SkipPlanner(nfa_, classes_, single_, sep_cls).Plan(pairs_);
}

}  // namespace regex
