// The reference model: a recursive-descent parser and a position-set evaluator.
#include "tests/support/reference_matcher.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace testsupport {
namespace {

// A set of codes as inclusive ranges.
using CodeSet = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The codes "." matches.
const CodeSet kAnyChar = {{1, 9}, {11, 12}, {14, 0xFCFC}};

// Returns true for a lead byte of code page 932.
bool IsLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// One node of the reference tree; a real tree, no node is shared.
struct Node {
  // What the node matches.
  enum Kind { kSet, kHead, kTail, kCat, kAlt, kStar, kPlus, kOpt, kEmpty } kind = kEmpty;
  // The codes of a kSet node.
  CodeSet codes;
  // Operands: a sequence for kCat, two for kAlt, one for the postfix kinds.
  std::vector<std::unique_ptr<Node>> kids;
};

// Returns a node of kind with the given operands.
std::unique_ptr<Node> Make(Node::Kind kind, std::vector<std::unique_ptr<Node>> kids = {}) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->kids = std::move(kids);
  return node;
}

// Returns the codes of set that are not in minus.
CodeSet Subtract(const CodeSet& set, const CodeSet& minus) {
  CodeSet result = set;
  for (const auto& [low, high] : minus) {
    CodeSet next;
    for (const auto& [a, b] : result) {
      if (high < a || low > b) {
        next.emplace_back(a, b);
        continue;
      }
      if (a < low) next.emplace_back(a, low - 1);
      if (high < b) next.emplace_back(high + 1, b);
    }
    result = std::move(next);
  }
  return result;
}

// Recursive-descent parser of the pattern subset.
class Parser {
 public:
  explicit Parser(std::string_view pattern) : pattern_(pattern) {}

  std::unique_ptr<Node> Parse() {
    auto root = ParseAlt();
    if (pos_ != pattern_.size()) throw std::invalid_argument("reference: extra characters");
    return root;
  }

 private:
  bool AtEnd() const { return pos_ >= pattern_.size(); }
  char Peek() const { return pattern_[pos_]; }

  // One character as written, double-byte characters whole.
  std::uint32_t ReadRaw() {
    if (AtEnd()) throw std::invalid_argument("reference: pattern ends early");
    const auto byte = static_cast<unsigned char>(pattern_[pos_++]);
    if (!IsLead(byte)) return byte;
    if (AtEnd()) throw std::invalid_argument("reference: lone lead byte");
    return std::uint32_t{byte} << 8 | static_cast<unsigned char>(pattern_[pos_++]);
  }

  // One character code, with escapes decoded.
  std::uint32_t ReadCode() {
    const std::uint32_t code = ReadRaw();
    if (code != '\\') return code;
    const std::uint32_t escaped = ReadRaw();
    switch (escaped) {
      case 'n':
        return 10;
      case 'r':
        return 13;
      case 't':
        return 9;
      case 'b':
        return 8;
      case 'x':
        throw std::invalid_argument("reference: numeric escapes are not modelled");
      default:
        if (escaped >= '0' && escaped <= '7') throw std::invalid_argument("reference: octal escapes");
        return escaped;
    }
  }

  std::unique_ptr<Node> ParseAlt() {
    auto left = ParseCat();
    while (!AtEnd() && Peek() == '|') {
      ++pos_;
      std::vector<std::unique_ptr<Node>> kids;
      kids.push_back(std::move(left));
      kids.push_back(ParseCat());
      left = Make(Node::kAlt, std::move(kids));
    }
    return left;
  }

  std::unique_ptr<Node> ParseCat() {
    std::vector<std::unique_ptr<Node>> items;
    while (!AtEnd() && Peek() != '|' && Peek() != ')') items.push_back(ParsePostfix());
    if (items.empty()) return Make(Node::kEmpty);
    if (items.size() == 1) return std::move(items.front());
    return Make(Node::kCat, std::move(items));
  }

  std::unique_ptr<Node> ParsePostfix() {
    auto primary = ParsePrimary();
    if (AtEnd()) return primary;
    Node::Kind kind;
    switch (Peek()) {
      case '*':
        kind = Node::kStar;
        break;
      case '+':
        kind = Node::kPlus;
        break;
      case '?':
        kind = Node::kOpt;
        break;
      default:
        return primary;
    }
    ++pos_;
    std::vector<std::unique_ptr<Node>> kids;
    kids.push_back(std::move(primary));
    return Make(kind, std::move(kids));
  }

  std::unique_ptr<Node> ParsePrimary() {
    const char c = Peek();
    switch (c) {
      case '(': {
        ++pos_;
        auto inner = ParseAlt();
        if (AtEnd() || Peek() != ')') throw std::invalid_argument("reference: missing )");
        ++pos_;
        return inner;
      }
      case '[':
        ++pos_;
        return ParseClass();
      case '.': {
        ++pos_;
        auto node = Make(Node::kSet);
        node->codes = kAnyChar;
        return node;
      }
      case '^':
        ++pos_;
        return Make(Node::kHead);
      case '$':
        ++pos_;
        return Make(Node::kTail);
      case '*':
      case '+':
      case '?':
      case ']':
      case ')':
        throw std::invalid_argument("reference: operand expected");
      default: {
        auto node = Make(Node::kSet);
        const std::uint32_t code = ReadCode();
        node->codes = {{code, code}};
        return node;
      }
    }
  }

  std::unique_ptr<Node> ParseClass() {
    bool negated = false;
    if (!AtEnd() && Peek() == '^') {
      negated = true;
      ++pos_;
    }
    CodeSet members;
    if (AtEnd() || Peek() == ']') throw std::invalid_argument("reference: empty class");
    while (!AtEnd() && Peek() != ']') {
      const std::uint32_t low = ReadCode();
      std::uint32_t high = low;
      if (pos_ + 1 < pattern_.size() && Peek() == '-' && pattern_[pos_ + 1] != ']') {
        ++pos_;
        high = ReadCode();
        if (high < low) throw std::invalid_argument("reference: bad range");
      }
      members.emplace_back(low, high);
    }
    if (AtEnd()) throw std::invalid_argument("reference: missing ]");
    ++pos_;
    auto node = Make(Node::kSet);
    node->codes = negated ? Subtract(kAnyChar, members) : members;
    return node;
  }

  std::string_view pattern_;
  std::size_t pos_ = 0;
};

// Evaluates trees on one text.
class Evaluator {
 public:
  Evaluator(std::string_view text, bool crlf) : text_(text), separator_(crlf ? '\r' : '\n') {}

  // Returns the ends of every match of root from start.
  std::set<std::size_t> Ends(const Node& root, std::size_t start) const {
    line_head_ = start == 0 || text_[start - 1] == '\n';
    return Eval(root, {start}, true, true);
  }

  // Returns the position after the character at pos.
  std::size_t Step(std::size_t pos) const {
    return IsLead(static_cast<unsigned char>(text_[pos])) && pos + 1 < text_.size() ? pos + 2 : pos + 1;
  }

 private:
  // at_entry / at_exit: whether the node's paths begin at the pattern's entry / end at its exit.
  std::set<std::size_t> Eval(const Node& node, const std::set<std::size_t>& in, bool at_entry,
                             bool at_exit) const {
    std::set<std::size_t> out;
    switch (node.kind) {
      case Node::kSet:
        for (std::size_t pos : in) Read(node.codes, pos, out);
        return out;
      case Node::kHead:
        if (!at_entry) {
          for (std::size_t pos : in) Read({{'^', '^'}}, pos, out);
          return out;
        }
        return line_head_ ? in : out;
      case Node::kTail:
        if (!at_exit) {
          for (std::size_t pos : in) Read({{'$', '$'}}, pos, out);
          return out;
        }
        for (std::size_t pos : in) {
          if (pos == text_.size() || text_[pos] == separator_) out.insert(pos);
        }
        return out;
      case Node::kCat: {
        std::set<std::size_t> current = in;
        for (std::size_t i = 0; i < node.kids.size(); ++i) {
          current = Eval(*node.kids[i], current, at_entry && i == 0, at_exit && i + 1 == node.kids.size());
        }
        return current;
      }
      case Node::kAlt: {
        out = Eval(*node.kids[0], in, at_entry, at_exit);
        const auto right = Eval(*node.kids[1], in, at_entry, at_exit);
        out.insert(right.begin(), right.end());
        return out;
      }
      case Node::kStar:
        return Repeat(*node.kids[0], in);
      case Node::kPlus:
        // X+ is X followed by X*: only the first copy can begin at the entry, none ends at the exit.
        return Repeat(*node.kids[0], Eval(*node.kids[0], in, at_entry, false));
      case Node::kOpt: {
        out = Eval(*node.kids[0], in, at_entry, at_exit);
        out.insert(in.begin(), in.end());
        return out;
      }
      case Node::kEmpty:
        return in;
    }
    return out;
  }

  // The positions reached from in by zero or more repetitions of node.
  std::set<std::size_t> Repeat(const Node& node, const std::set<std::size_t>& in) const {
    std::set<std::size_t> result = in;
    std::set<std::size_t> frontier = in;
    while (!frontier.empty()) {
      std::set<std::size_t> next;
      for (std::size_t pos : Eval(node, frontier, false, false)) {
        if (result.insert(pos).second) next.insert(pos);
      }
      frontier = std::move(next);
    }
    return result;
  }

  // Adds the position after the character at pos when its code is in codes.
  void Read(const CodeSet& codes, std::size_t pos, std::set<std::size_t>& out) const {
    if (pos >= text_.size()) return;
    const auto byte = static_cast<unsigned char>(text_[pos]);
    std::uint32_t code = byte;
    std::size_t next = pos + 1;
    if (IsLead(byte) && pos + 1 < text_.size()) {
      code = code << 8 | static_cast<unsigned char>(text_[pos + 1]);
      next = pos + 2;
    }
    for (const auto& [low, high] : codes) {
      if (low <= code && code <= high) {
        out.insert(next);
        return;
      }
    }
  }

  std::string_view text_;
  char separator_;
  mutable bool line_head_ = false;
};

// The leftmost-longest match at or after from.
std::optional<RefMatch> Search(const Node& root, const Evaluator& eval, std::size_t from, std::size_t size) {
  for (std::size_t pos = from;; pos = eval.Step(pos)) {
    const auto ends = eval.Ends(root, pos);
    if (!ends.empty()) return RefMatch{pos, *ends.rbegin()};
    if (pos >= size) return std::nullopt;
  }
}

}  // namespace

RefReplacement ReferenceReplaceAll(std::string_view pattern, std::string_view text, bool crlf,
                                   std::string_view open, std::string_view close) {
  const auto root = Parser(pattern).Parse();
  const std::string_view searched = text.substr(0, std::min(text.find('\0'), text.size()));
  const Evaluator eval(searched, crlf);
  RefReplacement result;
  std::size_t copied = 0;
  std::optional<RefMatch> match = Search(*root, eval, 0, searched.size());
  while (match) {
    result.matches.push_back(*match);
    result.text.append(text.substr(copied, match->start - copied));
    result.text.append(open);
    result.text.append(text.substr(match->start, match->end - match->start));
    result.text.append(close);
    copied = match->end;
    std::size_t next = match->end;
    if (match->start == match->end && next < searched.size()) {
      const auto byte = static_cast<unsigned char>(searched[next]);
      // A double-byte character and a CR LF pair are passed over whole, a lone CR alone.
      const bool crlf_pair = crlf && byte == '\r' && next + 1 < searched.size() && searched[next + 1] == '\n';
      const std::size_t width = IsLead(byte) || crlf_pair ? 2 : 1;
      next = std::min(next + width, searched.size());
    }
    if (next >= searched.size()) break;
    match = Search(*root, eval, next, searched.size());
  }
  result.text.append(text.substr(copied));
  return result;
}

}  // namespace testsupport
