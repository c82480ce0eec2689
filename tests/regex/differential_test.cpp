// Random patterns against random Shift-JIS texts: the engine's matches and replacements are compared
// with a small model of leftmost-longest matching that shares nothing with the engine.
//
// The generator builds a syntax tree and prints it as a pattern; the engine compiles the printed text,
// while the model evaluates the tree directly on sets of text positions (one bit per byte offset), so a
// fault in the scanner, parser, automata or match core shows up as a difference. The model's rules:
//   - a text ends at its first zero byte; a lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte as its
//     trail unless it stands last, then it is a one-byte code;
//   - "." is every code 1-9, 11-12, 14-0xFCFC, a negated class the rest of that set;
//   - "^" is an anchor only where nothing can come before it in the pattern's structure (start of the
//     pattern or of a top-level alternative, inside a leading group, under "?", the first copy of "+"),
//     "$" only where nothing can follow; elsewhere they are the characters themselves;
//   - a line begins at 0 and after LF, and ends before the separator (CR or LF) and at the text's end;
//   - a search takes the leftmost start with a match and the longest match there; from a position that
//     does not begin a line it finds an empty match at the very end of the text only through a "$";
//   - replace-all steps from left to right, passing one character over after an empty match.
//
// ZORVAN_DIFF_CASES sets the number of pattern/text pairs (each run under both line separators);
// ZORVAN_DIFF_SEED starts the generator elsewhere. The default is a few thousand pairs, for CI.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "regex/regex.h"

namespace {

// A set of text positions: bit i is byte offset i, so texts stay below 64 bytes.
using Positions = std::uint64_t;
// The longest generated text.
constexpr std::size_t kMaxTextBytes = 32;

// An inclusive range of character codes.
struct CodeRange {
  std::uint32_t lo;
  std::uint32_t hi;
};

// What one pattern character, ".", or a bracket expression matches.
struct CharClass {
  std::vector<CodeRange> members;
  bool negated = false;  // the class matches the codes of "." outside members

  // Returns true when the class matches code.
  bool Has(std::uint32_t code) const {
    bool in = false;
    for (const CodeRange& r : members) in = in || (r.lo <= code && code <= r.hi);
    if (!negated) return in;
    const bool any = (code >= 1 && code <= 9) || code == 11 || code == 12 || (code >= 14 && code <= 0xFCFC);
    return any && !in;
  }
};

// A node of a generated pattern.
struct Node {
  enum Kind { kChar, kLineHead, kLineTail, kEmpty, kConcat, kUnion, kStar, kPlus, kQuestion };
  Kind kind = kEmpty;
  CharClass chars;         // kChar
  std::vector<Node> kids;  // kConcat and kUnion: any number; postfix kinds: one
};

// Returns true for a lead byte of code page 932.
bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A text prepared for the model: the code and the following position at every byte offset.
struct Text {
  std::string bytes;
  std::size_t end = 0;  // first zero byte, or the size
  std::vector<std::uint32_t> code;
  std::vector<std::size_t> next;
  bool crlf = true;

  Text(std::string b, bool use_crlf) : bytes(std::move(b)), crlf(use_crlf) {
    end = bytes.find('\0');
    if (end == std::string::npos) end = bytes.size();
    code.assign(end + 1, 0);
    next.assign(end + 1, end);
    for (std::size_t s = 0; s < end; ++s) {
      const auto b0 = static_cast<unsigned char>(bytes[s]);
      if (IsLead(b0) && s + 1 < end) {
        code[s] = b0 << 8 | static_cast<unsigned char>(bytes[s + 1]);
        next[s] = s + 2;
      } else {
        code[s] = b0;
        next[s] = s + 1;
      }
    }
  }
  // Returns true when a line ends at offset s.
  bool LineEnd(std::size_t s) const { return s == end || code[s] == (crlf ? 13u : 10u); }
};

// The model: every end reachable from the positions in starts by reading the text along node. s and
// e say whether the node stands where an anchor "^" or "$" may act.
class Model {
 public:
  Model(const Node& root, const Text& text) : root_(root), text_(text) {
    Scan(root, true, true);
    empty_ = EmptyWays(root, true, true);
  }

  // The end of the longest match from p; head says whether "^" holds at p.
  std::optional<std::size_t> Longest(std::size_t p, bool head) const {
    head_ = head;
    const Positions ends = Ends(root_, true, true, Positions{1} << p);
    if (ends == 0) return std::nullopt;
    return 63 - static_cast<std::size_t>(__builtin_clzll(ends));
  }

  // The search from pos, told whether pos begins a line.
  std::optional<std::pair<std::size_t, std::size_t>> Search(std::size_t pos, bool at_head) const {
    const std::size_t end = text_.end;
    if (pos == end) {
      if (at_head) {
        if (Longest(end, true)) return std::pair{end, end};
        return std::nullopt;
      }
      if (empty_.via_tail) return std::pair{end, end};
      return std::nullopt;
    }
    bool head = at_head;
    for (std::size_t p = pos; p < end; p = text_.next[p], head = false) {
      if (auto e = Longest(p, head)) return std::pair{p, *e};
      if (text_.code[p] == 10 && has_head_) {
        if (auto e = Longest(p + 1, true)) return std::pair{p + 1, *e};
      }
    }
    // At the end of a text that was searched from before it, only a "$" yields an empty match.
    if (empty_.via_tail) return std::pair{end, end};
    return std::nullopt;
  }

  bool HasHead() const { return has_head_; }
  bool HasTail() const { return has_tail_; }

 private:
  // How a node can match the empty string without a "^": plainly, or through a "$".
  struct EmptyWay {
    bool plain = false;
    bool via_tail = false;
  };

  Positions Step(const CharClass& chars, Positions starts) const {
    Positions out = 0;
    for (std::size_t s = 0; s < text_.end; ++s) {
      if ((starts >> s & 1) && chars.Has(text_.code[s])) out |= Positions{1} << text_.next[s];
    }
    return out;
  }

  Positions Ends(const Node& n, bool s, bool e, Positions starts) const {
    switch (n.kind) {
      case Node::kChar:
        return Step(n.chars, starts);
      case Node::kLineHead:
        if (s) return head_ ? starts : 0;
        return Step(CharClass{{{0x5E, 0x5E}}}, starts);
      case Node::kLineTail: {
        if (!e) return Step(CharClass{{{0x24, 0x24}}}, starts);
        Positions out = 0;
        for (std::size_t p = 0; p <= text_.end; ++p) {
          if ((starts >> p & 1) && text_.LineEnd(p)) out |= Positions{1} << p;
        }
        return out;
      }
      case Node::kEmpty:
        return starts;
      case Node::kConcat: {
        Positions cur = starts;
        for (std::size_t i = 0; i < n.kids.size(); ++i) {
          cur = Ends(n.kids[i], s && i == 0, e && i + 1 == n.kids.size(), cur);
        }
        return cur;
      }
      case Node::kUnion: {
        Positions out = 0;
        for (const Node& k : n.kids) out |= Ends(k, s, e, starts);
        return out;
      }
      case Node::kStar:
        return Repeat(n.kids[0], starts);
      case Node::kPlus:
        return Repeat(n.kids[0], Ends(n.kids[0], s, false, starts));
      case Node::kQuestion:
        return starts | Ends(n.kids[0], s, e, starts);
    }
    return 0;
  }

  // Zero or more copies of n, none of them in a place where an anchor acts.
  Positions Repeat(const Node& n, Positions starts) const {
    Positions all = starts;
    Positions frontier = starts;
    while (frontier != 0) {
      frontier = Ends(n, false, false, frontier) & ~all;
      all |= frontier;
    }
    return all;
  }

  void Scan(const Node& n, bool s, bool e) {
    switch (n.kind) {
      case Node::kLineHead:
        has_head_ = has_head_ || s;
        break;
      case Node::kLineTail:
        has_tail_ = has_tail_ || e;
        break;
      case Node::kConcat:
        for (std::size_t i = 0; i < n.kids.size(); ++i)
          Scan(n.kids[i], s && i == 0, e && i + 1 == n.kids.size());
        break;
      case Node::kUnion:
        for (const Node& k : n.kids) Scan(k, s, e);
        break;
      case Node::kStar:
        break;
      case Node::kPlus:
        Scan(n.kids[0], s, false);
        break;
      case Node::kQuestion:
        Scan(n.kids[0], s, e);
        break;
      default:
        break;
    }
  }

  static EmptyWay EmptyWays(const Node& n, bool s, bool e) {
    switch (n.kind) {
      case Node::kChar:
        return {};
      case Node::kLineHead:
        return {};
      case Node::kLineTail:
        return {false, e};
      case Node::kEmpty:
        return {true, false};
      case Node::kConcat: {
        EmptyWay w{true, false};
        for (std::size_t i = 0; i < n.kids.size(); ++i) {
          const EmptyWay k = EmptyWays(n.kids[i], s && i == 0, e && i + 1 == n.kids.size());
          w = {w.plain && k.plain, (w.via_tail && (k.plain || k.via_tail)) || (w.plain && k.via_tail)};
        }
        return w;
      }
      case Node::kUnion: {
        EmptyWay w;
        for (const Node& k : n.kids) {
          const EmptyWay kw = EmptyWays(k, s, e);
          w = {w.plain || kw.plain, w.via_tail || kw.via_tail};
        }
        return w;
      }
      case Node::kStar:
        return {true, false};
      case Node::kPlus:
        return {EmptyWays(n.kids[0], s, false).plain, false};
      case Node::kQuestion:
        return {true, EmptyWays(n.kids[0], s, e).via_tail};
    }
    return {};
  }

  const Node& root_;
  const Text& text_;
  bool has_head_ = false;
  bool has_tail_ = false;
  EmptyWay empty_;
  mutable bool head_ = false;
};

// What replacing every match by "[" + match + "]" gives, stepping as the replacement does.
struct Replaced {
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  std::string text;
};

Replaced ModelReplaceAll(const Node& root, const Text& text) {
  const Model model(root, text);
  Replaced r;
  const std::string& b = text.bytes;
  const std::size_t end = text.end;
  std::size_t copied = 0;
  auto m = model.Search(0, true);
  while (m) {
    r.matches.push_back(*m);
    r.text += b.substr(copied, m->first - copied) + "[" + b.substr(m->first, m->second - m->first) + "]";
    copied = m->second;
    std::size_t resume = m->second;
    if (m->first == m->second && resume < end) {
      const auto byte = static_cast<unsigned char>(b[resume]);
      // A double-byte character, and under mcls_CRLF a CR LF pair, are passed over whole; a lone CR
      // goes alone.
      const bool crlf = text.crlf && byte == '\r' && resume + 1 < end && b[resume + 1] == '\n';
      const bool pair = IsLead(byte) || crlf;
      resume += pair && resume + 1 < end ? 2 : 1;
    }
    if (resume >= end) break;
    // The next search begins a line when the character before it is LF; an LF byte that a lead byte
    // took as its second byte is none.
    std::size_t char_start = 0;
    while (char_start + 1 < resume) char_start += IsLead(static_cast<unsigned char>(b[char_start])) ? 2 : 1;
    m = model.Search(resume, char_start == resume - 1 && b[resume - 1] == '\n');
  }
  r.text = r.matches.empty() ? b : r.text + b.substr(copied);
  return r;
}

// Pattern characters and text pieces, chosen so that they meet: ASCII, the anchor characters, CR, LF,
// double-byte characters whose trail byte is 0x5C or 0x7C, half-width kana, codes at the edge of ".".
const std::uint32_t kCodes[] = {'a',    'b',  'a',  'b',  '^',    '$',    '\\',   '.',
                                '-',    '\r', '\n', '\t', 0x835C, 0x955C, 0x82A0, 0x8341,
                                0x817C, 0xB1, 0x80, 0xA0, 0xFCFD, 0xFCFC};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Returns a pattern with groups nested at most two deep, and appends its printed form to out.
  Node Pattern(std::string& out) { return Alternation(2, out); }

  // Returns a text of at most 30 bytes, now and then with a zero byte or a stray lead byte.
  std::string TextBytes() {
    static const char* const kPieces[] = {"a",    "b",        "a",        "b",        "^",        "$",
                                          "\\",   ".",        "-",        "\r",       "\n",       "\r\n",
                                          "\r\n", "\x83\x5C", "\x95\x5C", "\x82\xA0", "\x83\x41", "\x81\x7C",
                                          "\xB1", "\x80",     "\xA0",     "\xFC\xFD", "\xFC\xFC", "\t"};
    std::string t;
    const int pieces = Below(12);
    for (int i = 0; i < pieces && t.size() + 2 <= kMaxTextBytes - 4; ++i) {
      t += kPieces[Below(static_cast<int>(std::size(kPieces)))];
    }
    // A lead byte with nothing after it, or before a byte that is no trail byte (CR, LF, "a").
    if (Chance(4)) t.insert(static_cast<std::size_t>(Below(static_cast<int>(t.size()) + 1)), 1, '\x82');
    if (Chance(2)) t.insert(static_cast<std::size_t>(Below(static_cast<int>(t.size()) + 1)), 1, '\0');
    return t;
  }

 private:
  std::uint32_t Code() { return kCodes[Below(static_cast<int>(std::size(kCodes)))]; }

  static std::string Bytes(std::uint32_t c) {
    if (c > 0xFF) return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    return std::string(1, static_cast<char>(c));
  }

  // Spells code c so that the scanner reads it back as that one character. in_class selects the
  // characters that need a backslash inside brackets.
  std::string Spell(std::uint32_t c, bool in_class) {
    char buf[16];
    switch (Below(8)) {
      case 0:
        std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(c));
        return buf;
      case 1:
        std::snprintf(buf, sizeof buf, "\\%06o", static_cast<unsigned>(c));
        return buf;
      default:
        break;
    }
    if (c == '\n') return Chance(50) ? "\\n" : "\n";
    if (c == '\r') return Chance(50) ? "\\r" : "\r";
    if (c == '\t') return Chance(50) ? "\\t" : "\t";
    const bool special = in_class ? (c == ']' || c == '\\' || c == '-' || c == '^')
                                  : (c == '^' || c == '(' || c == '|' || c == ')' || c == '+' || c == '*' ||
                                     c == '?' || c == '.' || c == '[' || c == ']' || c == '$' || c == '\\');
    // A backslash before a character that is no escape letter or digit stands for that character.
    if (special || (c > 0xFF && Chance(20))) return "\\" + Bytes(c);
    return Bytes(c);
  }

  Node Alternation(int depth, std::string& out) {
    const int n = Chance(65) ? 1 : 2 + Below(2);
    if (n == 1) return Concat(depth, out);
    Node u;
    u.kind = Node::kUnion;
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += '|';
      u.kids.push_back(Chance(10) ? Node{} : Concat(depth, out));
    }
    return u;
  }

  Node Concat(int depth, std::string& out) {
    Node c;
    c.kind = Node::kConcat;
    const int n = Below(4) + (Chance(80) ? 1 : 0);
    for (int i = 0; i < n; ++i) c.kids.push_back(Postfix(depth, out));
    return c;
  }

  Node Postfix(int depth, std::string& out) {
    Node p = Primary(depth, out);
    const int op = Below(10);
    if (op >= 3) return p;
    Node q;
    q.kind = op == 0 ? Node::kStar : op == 1 ? Node::kPlus : Node::kQuestion;
    out += "*+?"[op];
    q.kids.push_back(std::move(p));
    return q;
  }

  Node Primary(int depth, std::string& out) {
    const int pick = Below(100);
    Node n;
    if (pick < 8) {
      n.kind = Node::kLineHead;
      out += '^';
    } else if (pick < 16) {
      n.kind = Node::kLineTail;
      out += '$';
    } else if (pick < 22) {
      n.kind = Node::kChar;
      n.chars = CharClass{{{1, 9}, {11, 12}, {14, 0xFCFC}}};
      out += '.';
    } else if (pick < 34) {
      n.kind = Node::kChar;
      n.chars.negated = Chance(40);
      out += n.chars.negated ? "[^" : "[";
      const int members = 1 + Below(3);
      for (int i = 0; i < members; ++i) {
        std::uint32_t lo = Code();
        std::uint32_t hi = lo;
        if (Chance(35)) {
          hi = Code();
          if (hi < lo) std::swap(lo, hi);
          out += Spell(lo, true) + "-" + Spell(hi, true);
        } else {
          out += Spell(lo, true);
        }
        n.chars.members.push_back({lo, hi});
      }
      if (Chance(3)) {  // a negated class that leaves nothing, or a class of everything
        out += "\\x0001-\\xfcfc";
        n.chars.members.push_back({1, 0xFCFC});
      }
      out += ']';
    } else if (pick < 46 && depth > 0) {
      out += '(';
      n = Alternation(depth - 1, out);
      out += ')';  // a group adds no node: its tree is one item of the concatenation around it
    } else {
      n.kind = Node::kChar;
      const std::uint32_t c = Code();
      n.chars.members.push_back({c, c});
      out += Spell(c, false);
    }
    return n;
  }

  std::mt19937_64 rng_;
};

// Shows bytes as printable ASCII with \xHH for everything else.
std::string Show(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

std::string ShowMatches(const std::vector<std::pair<std::size_t, std::size_t>>& ms) {
  std::string out;
  for (const auto& [s, e] : ms) out += "(" + std::to_string(s) + "," + std::to_string(e) + ")";
  return out.empty() ? "none" : out;
}

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(Differential, EngineAgreesWithTheModelOnRandomPatternsAndTexts) {
  const std::uint64_t cases = EnvNumber("ZORVAN_DIFF_CASES", 4000);
  const std::uint64_t seed = EnvNumber("ZORVAN_DIFF_SEED", 20260101);
  constexpr int kTextsPerPattern = 6;
  Generator gen(seed);
  regex::TAWKStr awk;
  std::uint64_t compared = 0;
  int failures = 0;
  while (compared < cases && failures < 10) {
    std::string pattern;
    const Node root = gen.Pattern(pattern);
    try {
      awk.SetRegExp(pattern);
    } catch (const regex::ERegExpParser& e) {
      ADD_FAILURE() << "pattern \"" << Show(pattern) << "\" raised " << e.what() << " at " << e.ErrorPos();
      ++failures;
      continue;
    }
    for (int t = 0; t < kTextsPerPattern && compared < cases; ++t) {
      const std::string bytes = gen.TextBytes();
      for (const bool crlf : {true, false}) {
        awk.SetLineSeparator(crlf ? regex::mcls_CRLF : regex::mcls_LF);
        const Text text(bytes, crlf);
        const Replaced want = ModelReplaceAll(root, text);
        Replaced got;
        awk.ForEachMatch(bytes, [&](std::size_t s, std::size_t e) { got.matches.emplace_back(s, e); });
        got.text = bytes;
        const int count = awk.ReplaceAll("[&]", got.text);
        if (want.matches != got.matches || want.text != got.text ||
            count != static_cast<int>(got.matches.size())) {
          ++failures;
          ADD_FAILURE() << "pattern \"" << Show(pattern) << "\" text \"" << Show(bytes) << "\" "
                        << (crlf ? "CRLF" : "LF") << "\n  expected " << ShowMatches(want.matches) << " \""
                        << Show(want.text) << "\"\n  got      " << ShowMatches(got.matches) << " \""
                        << Show(got.text) << "\" count " << count;
        }
      }
      ++compared;
    }
  }
  std::printf("differential: %llu pattern/text pairs compared under both separators (seed %llu)\n",
              static_cast<unsigned long long>(compared), static_cast<unsigned long long>(seed));
  RecordProperty("compared", static_cast<int>(compared));
}

// Returns the matches of pattern in text under mcls_CRLF.
std::vector<std::pair<std::size_t, std::size_t>> MatchesOf(const std::string& pattern,
                                                           const std::string& text) {
  regex::TAWKStr awk;
  awk.SetRegExp(pattern);
  std::vector<std::pair<std::size_t, std::size_t>> out;
  awk.ForEachMatch(text, [&](std::size_t s, std::size_t e) { out.emplace_back(s, e); });
  return out;
}

// An empty match at a lone CR passes the CR over alone, so a double-byte character after it is never cut:
// "x*" with "-" turns "a" CR 0x82 0xA0 into "-a-" CR "-" 0x82 0xA0, not "-a-" CR 0x82 "-" 0xA0.
TEST(Differential, EmptyMatchAtALoneCrKeepsTheNextCharacterWhole) {
  const std::string text = "a\r\x82\xA0";
  for (const auto& [s, e] : MatchesOf("x*", text)) {
    EXPECT_NE(s, 3u);
    EXPECT_NE(e, 3u);
  }
  regex::TAWKStr awk;
  awk.SetRegExp("x*");
  std::string replaced = text;
  awk.ReplaceAll("-", replaced);
  EXPECT_EQ(replaced, "-a-\r-\x82\xA0") << Show(replaced);
}

// After 0x82 LF (no valid Shift-JIS, read as one double-byte code) no line begins, whether or not a match
// ended right there: "^." and "^a" agree on "a" in 0x82 LF "a".
TEST(Differential, ALineStartDoesNotDependOnWhereTheLastMatchEnded) {
  const std::string text = "\x82\na";
  bool dot_starts_line = false;
  for (const auto& [s, e] : MatchesOf("^.", text)) dot_starts_line = dot_starts_line || s == 2;
  bool a_starts_line = false;
  for (const auto& [s, e] : MatchesOf("^a", text)) a_starts_line = a_starts_line || s == 2;
  EXPECT_EQ(dot_starts_line, a_starts_line);
}

}  // namespace
