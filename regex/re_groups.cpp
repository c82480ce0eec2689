// TREGroupMatcher: a small syntax tree of the pattern with its groups, its Thompson automaton, and the
// forward and backward runs over a match that place each subpattern.
#include "regex/re_groups.h"

#include <algorithm>
#include <utility>

#include "regex/messages.h"
#include "regex/re_scanner.h"

namespace regex {

namespace {

// The codes "." stands for: every code 1 to 0xFCFC but LF and CR, as the search's parser builds it.
bool IsAnyChar(TREChar code) { return code >= 1 && code <= 0xFCFC && code != 10 && code != 13; }

enum class Kind { kSet, kLineHead, kLineTail, kEmpty, kConcat, kUnion, kStar, kPlus, kOptional, kGroup };

// One subpattern.
struct Node {
  Kind kind = Kind::kEmpty;
  // kSet: the codes listed (inclusive ranges); with negated or any, those that "." stands for but the
  // listed ones, or all of them.
  std::vector<std::pair<TREChar, TREChar>> ranges;
  bool negated = false;
  bool any = false;
  // The operands, in order.
  std::vector<int> children;
  // kGroup: the group's number.
  std::size_t group = 0;
  // True when a group lies in this subpattern (itself included).
  bool holds_group = false;
  // The number of characters every match of this subpattern has, or -1 when it varies.
  int width = -1;
  // The automaton states where this subpattern's part begins and ends.
  int begin = -1;
  int end = -1;

  bool Contains(TREChar code) const {
    if (any) return IsAnyChar(code);
    const bool listed = std::any_of(ranges.begin(), ranges.end(),
                                    [&](const auto& r) { return code >= r.first && code <= r.second; });
    return negated ? IsAnyChar(code) && !listed : listed;
  }
};

// An empty move that may need a line boundary.
enum class When { kAlways, kLineHead, kLineTail };

// One state of the automaton: empty moves, and at most one move on a character of a kSet node.
struct State {
  std::vector<std::pair<int, When>> empty_out;
  std::vector<std::pair<int, When>> empty_in;
  int set_node = -1;  // the kSet node whose characters lead to char_to
  int char_to = -1;
  std::vector<std::pair<int, int>> char_in;  // (state, kSet node) that lead here on a character
};

}  // namespace

// What one resolution works in, kept from match to match so that a match costs no allocation.
struct Scratch {
  std::vector<TREChar> codes;
  std::vector<std::size_t> offsets;
  std::vector<unsigned> mark;
  unsigned generation = 0;
  std::vector<int> current;
  std::vector<int> next;
  std::vector<int> pending;
};

struct TREGroupMatcher::Impl {
  mutable Scratch scratch;
  std::vector<Node> nodes;
  std::vector<State> states;
  int root = -1;
  std::size_t group_count = 0;

  // ---- reading the pattern (the grammar of the search's parser) ----

  int Add(Node node) {
    nodes.push_back(std::move(node));
    return static_cast<int>(nodes.size()) - 1;
  }
  int Make(Kind kind, std::vector<int> children = {}) {
    Node node;
    node.kind = kind;
    node.children = std::move(children);
    return Add(std::move(node));
  }

  int ParseUnion(TREScanner& s) {
    std::vector<int> alternatives = {ParseConcat(s)};
    while (s.Token() == tk_Bar) {
      s.GetToken();
      alternatives.push_back(ParseConcat(s));
    }
    return alternatives.size() == 1 ? alternatives[0] : Make(Kind::kUnion, std::move(alternatives));
  }

  static bool EndsConcat(TRETokenKind token) {
    return token == tk_Bar || token == tk_RParen || token == tk_End;
  }

  int ParseConcat(TREScanner& s) {
    if (EndsConcat(s.Token())) return Make(Kind::kEmpty);
    std::vector<int> parts;
    while (!EndsConcat(s.Token())) parts.push_back(ParsePostfix(s));
    return parts.size() == 1 ? parts[0] : Make(Kind::kConcat, std::move(parts));
  }

  int ParsePostfix(TREScanner& s) {
    const int operand = ParsePrimary(s);
    Kind kind;
    switch (s.Token()) {
      case tk_Star: kind = Kind::kStar; break;
      case tk_Plus: kind = Kind::kPlus; break;
      case tk_QMark: kind = Kind::kOptional; break;
      default: return operand;
    }
    s.GetToken();
    return Make(kind, {operand});
  }

  int ParsePrimary(TREScanner& s) {
    int node = -1;
    switch (s.Token()) {
      case tk_Char: {
        Node set;
        set.kind = Kind::kSet;
        set.ranges.emplace_back(s.Char(), s.Char());
        node = Add(std::move(set));
        break;
      }
      case tk_LParen: {
        const std::size_t number = ++group_count;
        s.GetToken();
        const int inner = ParseUnion(s);
        if (s.Token() != tk_RParen) throw ERegExpParser(kNeedRightParen, s.Position());
        node = Make(Kind::kGroup, {inner});
        nodes[static_cast<std::size_t>(node)].group = number;
        break;
      }
      case tk_ClassOpen:
      case tk_NegClassOpen: {
        Node set;
        set.kind = Kind::kSet;
        set.negated = s.Token() == tk_NegClassOpen;
        for (s.GetToken(); s.Token() != tk_ClassClose; s.GetToken()) {
          if (s.Token() == tk_End) throw ERegExpParser(kNeedRightBracket, s.Position());
          set.ranges.emplace_back(s.Char(), s.Token() == tk_Range ? s.RangeEnd() : s.Char());
        }
        if (set.ranges.empty()) throw ERegExpParser(kBadCharClass, s.Position());
        node = Add(std::move(set));
        break;
      }
      case tk_Dot: {
        Node set;
        set.kind = Kind::kSet;
        set.any = true;
        node = Add(std::move(set));
        break;
      }
      case tk_LineHead: node = Make(Kind::kLineHead); break;
      case tk_LineTail: node = Make(Kind::kLineTail); break;
      default: throw ERegExpParser(kNeedCharOrLeftParen, s.Position());
    }
    s.GetToken();
    return node;
  }

  // ---- the automaton ----

  int NewState() {
    states.emplace_back();
    return static_cast<int>(states.size()) - 1;
  }
  void Empty(int from, int to, When when = When::kAlways) {
    states[static_cast<std::size_t>(from)].empty_out.emplace_back(to, when);
    states[static_cast<std::size_t>(to)].empty_in.emplace_back(from, when);
  }

  // Returns the fixed width of node from its operands' (which are known), or -1.
  int Width(const Node& node) const {
    const auto operand = [&](std::size_t i) { return nodes[static_cast<std::size_t>(node.children[i])].width; };
    switch (node.kind) {
      case Kind::kSet: return 1;
      case Kind::kLineHead:
      case Kind::kLineTail:
      case Kind::kEmpty: return 0;
      case Kind::kGroup: return operand(0);
      case Kind::kConcat: {
        int sum = 0;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (operand(i) < 0) return -1;
          sum += operand(i);
        }
        return sum;
      }
      case Kind::kUnion:
        for (std::size_t i = 1; i < node.children.size(); ++i) {
          if (operand(i) != operand(0)) return -1;
        }
        return operand(0);
      default: return -1;
    }
  }

  // Gives node and its operands their states and moves; returns whether a group lies in it.
  bool Build(int index) {
    // Operands first: nodes grows no more here, but a reference must not outlive a push to states.
    const Kind kind = nodes[static_cast<std::size_t>(index)].kind;
    const std::vector<int> children = nodes[static_cast<std::size_t>(index)].children;
    bool holds = kind == Kind::kGroup;
    for (const int child : children) holds = Build(child) || holds;
    const int begin = NewState();
    const int end = NewState();
    const auto first = [&](std::size_t i) { return nodes[static_cast<std::size_t>(children[i])]; };
    switch (kind) {
      case Kind::kSet:
        states[static_cast<std::size_t>(begin)].set_node = index;
        states[static_cast<std::size_t>(begin)].char_to = end;
        states[static_cast<std::size_t>(end)].char_in.emplace_back(begin, index);
        break;
      case Kind::kLineHead: Empty(begin, end, When::kLineHead); break;
      case Kind::kLineTail: Empty(begin, end, When::kLineTail); break;
      case Kind::kEmpty: Empty(begin, end); break;
      case Kind::kConcat:
        Empty(begin, first(0).begin);
        for (std::size_t i = 0; i + 1 < children.size(); ++i) Empty(first(i).end, first(i + 1).begin);
        Empty(first(children.size() - 1).end, end);
        break;
      case Kind::kUnion:
        for (std::size_t i = 0; i < children.size(); ++i) {
          Empty(begin, first(i).begin);
          Empty(first(i).end, end);
        }
        break;
      case Kind::kStar:
      case Kind::kPlus:
      case Kind::kOptional: {
        const Node operand = first(0);
        Empty(begin, operand.begin);
        Empty(operand.end, end);
        if (kind != Kind::kOptional) Empty(operand.end, operand.begin);
        if (kind != Kind::kPlus) Empty(begin, end);
        break;
      }
      case Kind::kGroup:
        Empty(begin, first(0).begin);
        Empty(first(0).end, end);
        break;
    }
    Node& node = nodes[static_cast<std::size_t>(index)];
    node.begin = begin;
    node.end = end;
    node.holds_group = holds;
    node.width = Width(node);
    return holds;
  }
};

namespace {

// One match being resolved: its characters, and the runs of the automaton over them.
class Resolution {
 public:
  Resolution(const TREGroupMatcher::Impl& impl, std::string_view text, MatchSpan match, bool at_line_head,
             unsigned char separator)
      : impl_(impl), text_(text), at_line_head_(at_line_head), separator_(separator),
        codes_(impl.scratch.codes), offsets_(impl.scratch.offsets), mark_(impl.scratch.mark),
        generation_(impl.scratch.generation), current_(impl.scratch.current), next_(impl.scratch.next),
        pending_(impl.scratch.pending) {
    if (mark_.size() != impl.states.size()) {
      mark_.assign(impl.states.size(), 0);
      generation_ = 0;
    }
    // Characters as the search reads them: a lead byte takes the byte after it, unless it is the last.
    codes_.clear();
    offsets_.clear();
    std::size_t at = match.start;
    offsets_.push_back(at);
    while (at < match.end) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (IsLeadByte(byte) && at + 1 < text.size()) {
        codes_.push_back(static_cast<TREChar>(byte << 8 | static_cast<unsigned char>(text[at + 1])));
        at += 2;
      } else {
        codes_.push_back(byte);
        at += 1;
      }
      offsets_.push_back(at);
    }
    // Some tens of runs over the whole match, which no ordinary pattern comes near.
    budget_ = (std::size_t{1} << 20) + 32 * (codes_.size() + 1) * impl.states.size();
  }

  std::size_t Length() const { return codes_.size(); }

  // Returns, for each character position from..to, whether the run from state begin at from stands on
  // state stop there; moves out of stop are not taken, so the run stays inside stop's subpattern.
  std::vector<bool> Forward(int begin, int stop, std::size_t from, std::size_t to) {
    std::vector<bool> reached(to - from + 1, false);
    current_.assign(1, begin);
    Close(current_, stop, from, false);
    for (std::size_t at = from;; ++at) {
      if (std::find(current_.begin(), current_.end(), stop) != current_.end()) reached[at - from] = true;
      if (at == to || current_.empty()) break;
      next_.clear();
      for (const int s : current_) {
        const State& state = impl_.states[static_cast<std::size_t>(s)];
        if (state.set_node >= 0 && impl_.nodes[static_cast<std::size_t>(state.set_node)].Contains(codes_[at])) {
          next_.push_back(state.char_to);
        }
      }
      Close(next_, stop, at + 1, false);
      current_.swap(next_);
    }
    return reached;
  }

  // Returns, for each character position from..to, whether the run backward from state begin at to
  // reaches state stop there.
  std::vector<bool> Backward(int begin, int stop, std::size_t from, std::size_t to) {
    std::vector<bool> reached(to - from + 1, false);
    current_.assign(1, begin);
    Close(current_, stop, to, true);
    for (std::size_t at = to;; --at) {
      if (std::find(current_.begin(), current_.end(), stop) != current_.end()) reached[at - from] = true;
      if (at == from || current_.empty()) break;
      next_.clear();
      for (const int s : current_) {
        for (const auto& [source, set] : impl_.states[static_cast<std::size_t>(s)].char_in) {
          if (impl_.nodes[static_cast<std::size_t>(set)].Contains(codes_[at - 1])) next_.push_back(source);
        }
      }
      Close(next_, stop, at - 1, true);
      current_.swap(next_);
    }
    return reached;
  }

  // True when subpattern node matches characters from..to exactly.
  bool Matches(const Node& node, std::size_t from, std::size_t to) {
    return Forward(node.begin, node.end, from, to).back();
  }

  // Sets the groups of node for its match of characters from..to.
  void Place(int index, std::size_t from, std::size_t to, TREGroupSpans& spans) {
    const Node& node = impl_.nodes[static_cast<std::size_t>(index)];
    if (!node.holds_group) return;
    switch (node.kind) {
      case Kind::kGroup:
        spans[node.group] = MatchSpan{offsets_[from], offsets_[to]};
        Place(node.children[0], from, to, spans);
        break;
      case Kind::kConcat:
        PlaceConcat(node, from, to, spans);
        break;
      case Kind::kUnion:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (Matches(Child(node, i), from, to)) {
            Place(node.children[i], from, to, spans);
            return;
          }
        }
        break;
      case Kind::kOptional:
        if (Matches(Child(node, 0), from, to)) Place(node.children[0], from, to, spans);
        break;
      case Kind::kStar:
      case Kind::kPlus:
        PlaceRepetition(node, from, to, spans);
        break;
      default:
        break;
    }
  }

 private:
  // The i-th operand of node.
  const Node& Child(const Node& node, std::size_t i) const {
    return impl_.nodes[static_cast<std::size_t>(node.children[i])];
  }

  // Place for a concatenation: each operand up to the last that holds a group gets its part of from..to.
  void PlaceConcat(const Node& node, std::size_t from, std::size_t to, TREGroupSpans& spans) {
    std::size_t at = from;
    std::size_t last_with_group = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (Child(node, i).holds_group) last_with_group = i;
    }
    for (std::size_t i = 0; i <= last_with_group; ++i) {
      if (i + 1 == node.children.size()) {
        Place(node.children[i], at, to, spans);
        return;
      }
      const Node& operand = Child(node, i);
      std::size_t k = to;
      if (operand.width >= 0) {
        // An operand of fixed width has one place only, which the match found is known to allow.
        k = at + static_cast<std::size_t>(operand.width);
        if (k > to) return;
      } else if (const int rest_width = RestWidth(node, i + 1); rest_width >= 0) {
        // Before operands of fixed width in all, the operand ends where they must begin.
        if (static_cast<std::size_t>(rest_width) > to - at) return;
        k = to - static_cast<std::size_t>(rest_width);
      } else {
        // The operand takes the longest text after which the operands that follow still reach to.
        const std::vector<bool> ends = Forward(operand.begin, operand.end, at, to);
        const std::vector<bool> rest = Backward(node.end, Child(node, i + 1).begin, at, to);
        while (k > at && !(ends[k - at] && rest[k - at])) --k;
        if (!(ends[k - at] && rest[k - at])) return;
      }
      Place(node.children[i], at, k, spans);
      at = k;
    }
  }

  // Returns the width of node's operands from the first on when all are of fixed width, else -1.
  int RestWidth(const Node& node, std::size_t first) const {
    int width = 0;
    for (std::size_t j = first; j < node.children.size() && width >= 0; ++j) {
      width = Child(node, j).width < 0 ? -1 : width + Child(node, j).width;
    }
    return width;
  }

  // Place for a repetition: its groups hold what the last pass matched.
  void PlaceRepetition(const Node& node, std::size_t from, std::size_t to, TREGroupSpans& spans) {
    const Node& operand = Child(node, 0);
    if (from == to) {
      if (Matches(operand, from, to)) Place(node.children[0], from, to, spans);
      return;
    }
    // Where the repetition can start and still reach to; each pass is as long as it can be.
    std::vector<bool> rest = Backward(node.end, node.begin, from, to);
    rest.back() = true;
    std::size_t at = from;
    std::size_t pass_from = from;
    std::size_t pass_to = from;
    while (at < to) {
      const std::vector<bool> ends = Forward(operand.begin, operand.end, at, to);
      std::size_t k = to;
      while (k > at && !(ends[k - at] && rest[k - from])) --k;
      if (k == at) return;
      pass_from = at;
      pass_to = k;
      at = k;
    }
    Place(node.children[0], pass_from, pass_to, spans);
  }

  // Replaces set (the seeds) by the states reachable from them by empty moves at character position at
  // (backward when backward is set), not going on from stop.
  void Close(std::vector<int>& set, int stop, std::size_t at, bool backward) {
    // A repetition whose passes are short while its operand stays alive to the end of a long match
    // costs a run per pass, quadratic in the match; a budget linear in it refuses such a match rather
    // than leaving it to run for hours.
    steps_ += set.size() + 1;
    if (steps_ > budget_) throw ERegExpParser(kPatternTooComplex, 0);
    if (++generation_ == 0) {
      // The marks of four thousand million closures ago would pass for new ones.
      std::fill(mark_.begin(), mark_.end(), 0U);
      generation_ = 1;
    }
    pending_.clear();
    for (const int s : set) {
      if (mark_[static_cast<std::size_t>(s)] != generation_) {
        mark_[static_cast<std::size_t>(s)] = generation_;
        pending_.push_back(s);
      }
    }
    set.clear();
    while (!pending_.empty()) {
      const int s = pending_.back();
      pending_.pop_back();
      set.push_back(s);
      ++steps_;
      if (s == stop) continue;
      const State& state = impl_.states[static_cast<std::size_t>(s)];
      for (const auto& [other, when] : backward ? state.empty_in : state.empty_out) {
        if (!Allowed(when, at) || mark_[static_cast<std::size_t>(other)] == generation_) continue;
        mark_[static_cast<std::size_t>(other)] = generation_;
        pending_.push_back(other);
      }
    }
  }

  // True when an empty move with the condition may be taken at character position at: "^" only at the
  // match's start when that begins a line (as the search takes it), "$" before a line separator or at
  // the end of the text.
  bool Allowed(When when, std::size_t at) const {
    switch (when) {
      case When::kAlways: return true;
      case When::kLineHead: return at == 0 && at_line_head_;
      case When::kLineTail:
        return offsets_[at] == text_.size() || static_cast<unsigned char>(text_[offsets_[at]]) == separator_;
    }
    return false;
  }

  const TREGroupMatcher::Impl& impl_;
  std::string_view text_;
  bool at_line_head_;
  unsigned char separator_;
  std::vector<TREChar>& codes_;
  std::vector<std::size_t>& offsets_;
  std::vector<unsigned>& mark_;
  unsigned& generation_;
  // The state sets of a run.
  std::vector<int>& current_;
  std::vector<int>& next_;
  std::vector<int>& pending_;
  std::size_t steps_ = 0;
  std::size_t budget_ = 0;
};

}  // namespace

TREGroupMatcher::TREGroupMatcher(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
  TREScanner scanner(pattern);
  scanner.GetToken();
  impl_->root = impl_->ParseUnion(scanner);
  if (scanner.Token() != tk_End) throw ERegExpParser(kExtraChars, scanner.Position());
  impl_->Build(impl_->root);
}

TREGroupMatcher::~TREGroupMatcher() = default;

std::size_t TREGroupMatcher::GroupCount() const { return impl_->group_count; }

void TREGroupMatcher::Resolve(std::string_view text, MatchSpan match, bool at_line_head, unsigned char separator,
                              TREGroupSpans& spans) const {
  spans.assign(impl_->group_count + 1, std::nullopt);
  spans[0] = match;
  if (impl_->group_count == 0) return;
  // The search found match as a match of the same pattern, which is what every placement builds on.
  Resolution resolution(*impl_, text, match, at_line_head, separator);
  resolution.Place(impl_->root, 0, resolution.Length(), spans);
}

}  // namespace regex
