// Tree shapes, leaf sharing and splitting, negated classes, and the parser's errors.
#include "regex/re_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "regex/messages.h"
#include "tests/support/re_dump.h"

namespace regex {
namespace {

using testsupport::DumpLeaves;
using testsupport::DumpTree;
using testsupport::SyntaxError;
using testsupport::SyntaxErrorOf;

// Checks what the automaton construction relies on: every node reachable from the root has the
// operands of its kind and is owned by the right list, and no two leaves share a code.
void ExpectSound(const TREParseTree& tree) {
  std::set<const TRENode*> leaves;
  std::set<const TRENode*> nodes;
  // The two lists own the nodes and divide them by kind. A range that sat in the node list would
  // escape the overlap check at the end, which reads only the leaf list.
  for (const auto& leaf : tree.LeafList()) {
    EXPECT_EQ(leaf->Kind, nk_Range);
    leaves.insert(leaf.get());
  }
  for (const auto& node : tree.NodeList()) {
    EXPECT_NE(node->Kind, nk_Range);
    nodes.insert(node.get());
  }
  // A shared operand is pushed once for each parent: for "a+" the leaf of "a" is popped twice,
  // once under the concatenation and once under the closure. That does no harm because the walk
  // only checks and counts nothing.
  std::vector<const TRENode*> pending = {tree.HeadNode()};
  while (!pending.empty()) {
    const TRENode* node = pending.back();
    pending.pop_back();
    // A null here is an operand that its parent's kind requires but lacks. The assertion leaves
    // only this helper, so the calling test carries on with its next statement.
    ASSERT_NE(node, nullptr);
    if (node->Kind == nk_Range) {
      EXPECT_TRUE(leaves.count(node));
      EXPECT_LE(node->StartCode, node->EndCode);
      continue;
    }
    EXPECT_TRUE(nodes.count(node));
    // A closure has only a left operand. Anchors and the empty node have none, so nothing is
    // pushed for them.
    if (node->Kind == nk_Concat || node->Kind == nk_Union || node->Kind == nk_Closure)
      pending.push_back(node->Left);
    if (node->Kind == nk_Concat || node->Kind == nk_Union) pending.push_back(node->Right);
  }
  const TRENodeList& list = tree.LeafList();
  // Two leaves pass only if one ends before the other starts: 1-4 and 5-9 pass, while 1-5 and 5-9
  // fail because both hold 5. Leaves that merely touch are fine.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      EXPECT_TRUE(list[i]->EndCode < list[j]->StartCode || list[j]->EndCode < list[i]->StartCode)
          << DumpLeaves(list);
    }
  }
}

// Returns true if a subtree of ranges and unions holds code.
bool Covers(const TRENode* node, TREChar code) {
  // Splitting a leaf leaves unions of smaller ranges in its place, so a class of any shape can be
  // tested by descending through unions alone. Another kind of node, even an empty one, fails the
  // running test instead of counting as "not covered".
  switch (node->Kind) {
    case nk_Range:
      return node->StartCode <= code && code <= node->EndCode;
    case nk_Union:
      return Covers(node->Left, code) || Covers(node->Right, code);
    default:
      ADD_FAILURE() << "not a character set: " << DumpTree(node);
      return false;
  }
}

TEST(TREParser, BuildsTreesOfTheExpectedShape) {
  struct Case {
    std::string pattern;
    std::string tree;
    std::string leaves;
  };
  // In the dumps "lit" is a range of one code and "rng" a wider one. "a{2}" shows that braces are
  // plain characters: it becomes four concatenated literals, not a repetition. In "a.|[a-z]" the
  // class cuts the last range of ".", 0xE-0xFCFC, into 0xE-0x60, a, b-z and 0x7B-0xFCFC, and the
  // pieces for a and b-z then serve the class too.
  const Case cases[] = {
      {"", "empty{}", ""},
      {"()", "empty{}", ""},
      {"|a", "alt{empty{}lit{a}}", "a"},
      {"a||b", "alt{alt{lit{a}empty{}}lit{b}}", "a b"},
      {"a|b|c", "alt{alt{lit{a}lit{b}}lit{c}}", "a b c"},
      {"ab", "cat{lit{a}lit{b}}", "a b"},
      {"abc", "cat{cat{lit{a}lit{b}}lit{c}}", "a b c"},
      {"ab|cd", "alt{cat{lit{a}lit{b}}cat{lit{c}lit{d}}}", "a b c d"},
      {"(a|b)c", "cat{alt{lit{a}lit{b}}lit{c}}", "a b c"},
      {"aa", "cat{lit{a}lit{a}}", "a"},
      {"a+", "cat{lit{a}star{lit{a}}}", "a"},
      {"a?", "alt{lit{a}empty{}}", "a"},
      {"a*", "star{lit{a}}", "a"},
      {"(a*)*", "star{star{lit{a}}}", "a"},
      {"^a$", "cat{cat{head{^}lit{a}}tail{$}}", "a"},
      {"a^$b", "cat{cat{cat{lit{a}head{^}}tail{$}}lit{b}}", "a b"},
      {"a{2}", "cat{cat{cat{lit{a}lit{0x7B}}lit{2}}lit{0x7D}}", "a 0x7B 2 0x7D"},
      {"\\*\\x82a0", "cat{lit{*}lit{0x82A0}}", "* 0x82A0"},
      {".", "alt{alt{rng{0x1-0x9}rng{0xB-0xC}}rng{0xE-0xFCFC}}", "0xB-0xC 0x1-0x9 0xE-0xFCFC"},
      {"[a-cb]", "alt{alt{alt{lit{a}lit{b}}lit{c}}lit{b}}", "b a c"},
      {"[\\0-a\\0-b]", "alt{rng{0x0-a}alt{rng{0x0-a}lit{b}}}", "0x0-a b"},
      {"[ab]a", "cat{alt{lit{a}lit{b}}lit{a}}", "a b"},
      {"[^a]", "alt{alt{alt{rng{0xB-0xC}rng{0x1-0x9}}rng{0xE-0x60}}rng{b-0xFCFC}}",
       "0xB-0xC 0x1-0x9 0xE-0x60 b-0xFCFC"},
      {"[^acb]", "alt{alt{alt{rng{0xB-0xC}rng{0x1-0x9}}rng{0xE-0x60}}rng{d-0xFCFC}}",
       "0xB-0xC 0x1-0x9 0xE-0x60 d-0xFCFC"},
      {"[^\\0-\\x1f]", "rng{0x20-0xFCFC}", "0x20-0xFCFC"},
      {"[^\\n\\r]", "alt{alt{rng{0xB-0xC}rng{0x1-0x9}}rng{0xE-0xFCFC}}", "0xB-0xC 0x1-0x9 0xE-0xFCFC"},
      {"[^\\x01-\\xfcfc]", "lit{0x0}", "0x0"},  // excludes everything: the never-matching code 0
      {"[^\\0-\\xffff]", "lit{0x0}", "0x0"},
      {"a[^\\x01-\\xfcfc]|b", "alt{cat{lit{a}lit{0x0}}lit{b}}", "a 0x0 b"},
      {"a.|[a-z]",
       "alt{cat{lit{a}alt{alt{rng{0x1-0x9}rng{0xB-0xC}}alt{alt{rng{0xE-0x60}lit{a}}alt{rng{b-z}rng{0x7B-"
       "0xFCFC}}}}}"
       "alt{lit{a}rng{b-z}}}",
       "a 0xB-0xC 0x1-0x9 0xE-0x60 b-z 0x7B-0xFCFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern));
    TREParser parser(c.pattern);
    parser.Run();
    EXPECT_EQ(DumpTree(parser.ParseTree().HeadNode()), c.tree);
    // The tree dump repeats a shared leaf at every use, so only the leaf list shows that "aa" made
    // a single leaf.
    EXPECT_EQ(DumpLeaves(parser.ParseTree().LeafList()), c.leaves);
    ExpectSound(parser.ParseTree());
  }
}

// Sharing has to be checked by comparing pointers, since two equal copies would give the same
// dump. It matters to anyone who changes a node in place: the change appears under every parent of
// that node.
TEST(TREParser, SharesLeavesAndRepeatedOperands) {
  TREParser twice("aa");
  twice.Run();
  const TRENode* head = twice.ParseTree().HeadNode();
  EXPECT_EQ(head->Left, head->Right);

  TREParser plus("(ab)+");
  plus.Run();
  head = plus.ParseTree().HeadNode();
  ASSERT_EQ(head->Kind, nk_Concat);
  ASSERT_EQ(head->Right->Kind, nk_Closure);
  // "x+" is built as x followed by "x*", and both places point to the same operand, here the
  // concatenation of a and b.
  EXPECT_EQ(head->Left, head->Right->Left);

  TREParser anchors("^a$");
  anchors.Run();
  head = anchors.ParseTree().HeadNode();
  // The tree is cat{cat{head, a}, tail}, so the line head lies two steps to the left and the line
  // tail directly on the right. Both carry the code of their own character, which the automaton
  // needs where an anchor stands in the middle of a pattern and is matched literally.
  const TRENode* line_head = head->Left->Left;
  const TRENode* line_tail = head->Right;
  EXPECT_EQ(std::make_pair(line_head->StartCode, line_head->EndCode),
            std::make_pair(TREChar{0x5E}, TREChar{0x5E}));
  EXPECT_EQ(std::make_pair(line_tail->StartCode, line_tail->EndCode),
            std::make_pair(TREChar{0x24}, TREChar{0x24}));
}

TEST(TREParser, ReportsSyntaxErrorsWhereTheyAreFound) {
  struct Case {
    std::string pattern;
    std::string error;
  };
  // Positions are 1-based and usually lie just past the token that was refused: in "a**" the
  // second star is character 3 and the error says 4. At the end of the pattern this gives the
  // length plus one, so "(a" reports 3. A lead byte without its trail byte is reported at the byte
  // itself, so "a\x82" gives 2.
  const Case cases[] = {
      {"a**", SyntaxError(kNeedCharOrLeftParen, 4)},
      {"a+?", SyntaxError(kNeedCharOrLeftParen, 4)},
      {"a?*", SyntaxError(kNeedCharOrLeftParen, 4)},
      {"*a", SyntaxError(kNeedCharOrLeftParen, 2)},
      {"a|+", SyntaxError(kNeedCharOrLeftParen, 4)},
      {"(?)", SyntaxError(kNeedCharOrLeftParen, 3)},
      {"]", SyntaxError(kNeedCharOrLeftParen, 2)},
      {"a]", SyntaxError(kNeedCharOrLeftParen, 3)},
      {"(a", SyntaxError(kNeedRightParen, 3)},
      {"(", SyntaxError(kNeedRightParen, 2)},
      {"((a)", SyntaxError(kNeedRightParen, 5)},
      {"a)", SyntaxError(kExtraChars, 3)},
      {"a)b", SyntaxError(kExtraChars, 3)},
      {"[]", SyntaxError(kBadCharClass, 3)},
      {"[^]", SyntaxError(kBadCharClass, 4)},
      {"a[]", SyntaxError(kBadCharClass, 4)},
      {"[a", SyntaxError(kNeedRightBracket, 3)},
      {"[^a-", SyntaxError(kNeedRightBracket, 5)},
      {"[^z-a]", SyntaxError(kBadCharRange, 6)},
      {"ab\\", SyntaxError(kCharAfterBackslash, 4)},
      {"\\xq", SyntaxError(kBadHexCode, 4)},
      {"a\x82", SyntaxError(kBadDoubleByte, 2)},
      {std::string(65536, 'a') + ")", SyntaxError(kExtraChars, 2)},  // 65538 wraps
      // Nesting deeper than the parser's limit is refused at the first group beyond it.
      {std::string(1001, '(') + "a" + std::string(1001, ')'), SyntaxError(kPatternTooComplex, 1002)},
  };
  for (const Case& c : cases) {
    // One pattern is 65537 bytes long and another about 2000, so the trace shows only the first
    // ten bytes.
    SCOPED_TRACE(testing::PrintToString(c.pattern.substr(0, 10)));
    TREParser parser(c.pattern);
    EXPECT_EQ(SyntaxErrorOf([&] { parser.Run(); }), c.error);
  }
}

TEST(TREParser, SplitsOverlappingClassesWithoutChangingWhatTheyMatch) {
  // Codes around every boundary that matters: code 0, LF, CR, the end of ".", the top of TREChar.
  const std::vector<TREChar> bounds = {0,    1,    9,    10,   11,   12,   13,     14,     0x60,   0x61,
                                       0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x8341, 0xFCFC, 0xFCFD, 0xFFFF};
  // Splitting goes wrong by one code at the ends of ranges, so each boundary is probed together
  // with both neighbours. The casts wrap 0 - 1 to 0xFFFF and 0xFFFF + 1 to 0, which are boundaries
  // themselves.
  std::set<TREChar> probes;
  for (TREChar b : bounds) {
    probes.insert(b);
    probes.insert(static_cast<TREChar>(b - 1));
    probes.insert(static_cast<TREChar>(b + 1));
  }
  // The seed is fixed so that a failing round can be repeated with the same standard library. The
  // distributions may draw other values under another library, so no expectation depends on a
  // particular pattern.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, bounds.size() - 1);
  std::uniform_int_distribution<int> members(1, 5);
  int empty_complements = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::pair<TREChar, TREChar>> ranges;
    std::string klass;
    for (int m = members(random); m > 0; --m) {
      TREChar lo = bounds[pick(random)];
      TREChar hi = bounds[pick(random)];
      // A range written from high to low is a syntax error, so the ends are put in order first.
      if (hi < lo) std::swap(lo, hi);
      ranges.emplace_back(lo, hi);
      char text[32];
      // One member takes 13 characters and the closing zero, for example \x0009-\x0060, which fits
      // the buffer easily.
      std::snprintf(text, sizeof text, "\\x%04X-\\x%04X", static_cast<unsigned>(lo),
                    static_cast<unsigned>(hi));
      klass += text;
    }
    // The class and its complement stand in one pattern so that they share one leaf list. Each is
    // cut at the other's boundaries, and both must still match the same codes afterwards.
    const std::string pattern = "([" + klass + "])([^" + klass + "])";
    SCOPED_TRACE(pattern);
    TREParser parser(pattern);
    parser.Run();
    ExpectSound(parser.ParseTree());
    const TRENode* head = parser.ParseTree().HeadNode();
    bool complement_empty = true;
    for (TREChar code : probes) {
      bool in_class = false;
      for (const auto& [lo, hi] : ranges) in_class = in_class || (lo <= code && code <= hi);
      // A negated class reaches only from 1 to 0xFCFC and leaves out LF and CR, even when the
      // class does not name them. For the class 0x60-0x64 the complement holds 0x5F and 0x65, but
      // neither 10 nor 0xFCFD.
      const bool in_complement = !in_class && code >= 1 && code <= 0xFCFC && code != 10 && code != 13;
      complement_empty = complement_empty && !in_complement;
      ASSERT_EQ(Covers(head->Left, code), in_class) << code;
      // Code 0 ends the text and is never matched, so the complement's stand-in may hold it.
      if (code != 0) {
        ASSERT_EQ(Covers(head->Right, code), in_complement) << code;
      }
    }
    // The probes settle this exactly. A gap left by the class can only begin at 1, just after LF
    // or CR, or just after the end of a range, and all of those codes are probed.
    if (complement_empty) {
      EXPECT_EQ(DumpTree(head->Right), "lit{0x0}");
      ++empty_complements;
    }
  }
  // Without this check the branch above could go unvisited in all 300 rounds and the test would
  // still pass.
  EXPECT_GT(empty_complements, 0) << "the generated classes never excluded every character";
}

TEST(TREParseTree, MakesRangesOnceAndOnlyWhenValid) {
  TREParseTree tree;
  TRENode* a = tree.MakeRange('a', 'a');
  EXPECT_EQ(tree.MakeRange('a', 'a'), a);
  // MakeRange reuses a leaf only for the identical range. It does not split, so a and a-b overlap
  // here.
  EXPECT_NE(tree.MakeRange('a', 'b'), a);
  struct Case {
    std::int32_t start;
    std::int32_t end;
    bool made;
  };
  // The arguments are wider than TREChar so that the piece below code 0, ending at -1, and the
  // piece above 0xFFFF, starting at 0x10000, can be passed in and refused instead of wrapping into
  // valid codes.
  const Case cases[] = {
      {0, -1, false}, {0x10000, 0xFFFF, false}, {5, 4, false}, {0, 0, true}, {0xFFFF, 0xFFFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    EXPECT_EQ(tree.MakeRangeIfValid(c.start, c.end) != nullptr, c.made);
  }
  // Refused ranges leave nothing behind: only the two valid cases joined the two leaves made
  // first.
  EXPECT_EQ(DumpLeaves(tree.LeafList()), "a a-b 0x0 0xFFFF");
  tree.SetHeadNode(a);
  // The emptied lists owned the nodes, so "a" must not be used from here on.
  tree.Clear();
  EXPECT_EQ(tree.HeadNode(), nullptr);
  EXPECT_TRUE(tree.LeafList().empty());
  EXPECT_TRUE(tree.NodeList().empty());
}

TEST(TREParseTree, TurnIntoUnionRefusesMissingOperands) {
  TREParseTree tree;
  TRENode* leaf = tree.MakeRange(1, 2);
  TRENode* one = tree.MakeRange(1, 1);
  TRENode* two = tree.MakeRange(2, 2);
  const std::string fatal = std::string("other: ") + kParseTreeFatal;
  EXPECT_EQ(SyntaxErrorOf([&] { tree.TurnIntoUnion(leaf, nullptr, two); }), fatal);
  EXPECT_EQ(SyntaxErrorOf([&] { tree.TurnIntoUnion(leaf, one, nullptr); }), fatal);
  // The refusals come before any change, so all three leaves are still in place.
  EXPECT_EQ(tree.LeafList().size(), 3u);

  tree.TurnIntoUnion(leaf, one, two);
  EXPECT_EQ(DumpTree(leaf), "alt{lit{0x1}lit{0x2}}");
  // The node becomes a union at its own address, so parents that point to it stay valid. It leaves
  // the leaf list, which drops from three entries to two, and enters the node list.
  EXPECT_EQ(DumpLeaves(tree.LeafList()), "0x1 0x2");
  EXPECT_EQ(tree.NodeList().size(), 1u);
  EXPECT_EQ(SyntaxErrorOf([&] { tree.TurnIntoUnion(leaf, one, two); }), fatal);  // no longer a leaf
}

TEST(TREParseTree, NodeKindsKeepTheirValues) {
  // Inserting or reordering kinds shifts the numbers that follow, and these checks then fail.
  EXPECT_EQ(nk_Range, 0);
  EXPECT_EQ(nk_LineHead, 1);
  EXPECT_EQ(nk_Concat, 3);
  EXPECT_EQ(nk_Closure, 5);
  EXPECT_EQ(nk_Empty, 6);
}

}  // namespace
}  // namespace regex
