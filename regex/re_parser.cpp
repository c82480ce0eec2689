// Recursive-descent parsing of a pattern into a TREParseTree, with negated classes complemented
// against ".".
#include "regex/re_parser.h"

#include "regex/messages.h"

namespace regex {

TREParser::TREParser(std::string_view reg_exp_str) : scanner_(reg_exp_str) {}

void TREParser::Run() {
  parse_tree_.Clear();
  Next();
  parse_tree_.SetHeadNode(ParseUnion());
  if (scanner_.Token() != tk_End) throw ERegExpParser(kExtraChars, scanner_.Position());
  parse_tree_.MakeLeavesDisjoint();
}

TRENode* TREParser::ParseUnion() {
  TRENode* p = ParseConcat();
  while (scanner_.Token() == tk_Bar) {
    Next();
    TRENode* q = ParseConcat();
    p = parse_tree_.MakeNode(nk_Union, p, q);
  }
  return p;
}

namespace {

// Returns true for the tokens that end a concatenation.
bool EndsConcat(TRETokenKind token) { return token == tk_Bar || token == tk_RParen || token == tk_End; }

}  // namespace

TRENode* TREParser::ParseConcat() {
  if (EndsConcat(scanner_.Token())) return parse_tree_.MakeNode(nk_Empty, nullptr, nullptr);
  TRENode* p = ParsePostfix();
  while (!EndsConcat(scanner_.Token())) {
    TRENode* q = ParsePostfix();
    p = parse_tree_.MakeNode(nk_Concat, p, q);
  }
  return p;
}

TRENode* TREParser::ParsePostfix() {
  TRENode* p = ParsePrimary();
  // Only one postfix operator: a second one reaches ParsePrimary and is a syntax error there.
  switch (scanner_.Token()) {
    case tk_Star:
      p = parse_tree_.MakeNode(nk_Closure, p, nullptr);
      Next();
      break;
    case tk_Plus: {
      // X+ is X X*, both sides sharing the operand.
      TRENode* closure = parse_tree_.MakeNode(nk_Closure, p, nullptr);
      p = parse_tree_.MakeNode(nk_Concat, p, closure);
      Next();
      break;
    }
    case tk_QMark: {
      TRENode* empty = parse_tree_.MakeNode(nk_Empty, nullptr, nullptr);
      p = parse_tree_.MakeNode(nk_Union, p, empty);
      Next();
      break;
    }
    default:
      break;
  }
  return p;
}

TRENode* TREParser::ParsePrimary() {
  TRENode* p = nullptr;
  switch (scanner_.Token()) {
    case tk_Char:
      p = parse_tree_.MakeRange(scanner_.Char(), scanner_.Char());
      break;
    case tk_LParen: {
      // Each open group costs a few frames of this recursive descent; far deeper nesting than anyone
      // writes would otherwise overflow the stack instead of being refused.
      if (group_depth_ >= kMaxGroupDepth) throw ERegExpParser(kPatternTooComplex, scanner_.Position());
      ++group_depth_;
      Next();
      p = ParseUnion();
      if (scanner_.Token() != tk_RParen) throw ERegExpParser(kNeedRightParen, scanner_.Position());
      --group_depth_;
      break;
    }
    case tk_ClassOpen:
      p = ParseClass(parse_tree_);
      break;
    case tk_NegClassOpen:
      p = ParseNegClass();
      break;
    case tk_Dot:
      p = parse_tree_.MakeAnyChar();
      break;
    case tk_LineHead:
      p = parse_tree_.MakeLineHead(scanner_.Char());
      break;
    case tk_LineTail:
      p = parse_tree_.MakeLineTail(scanner_.Char());
      break;
    default:
      throw ERegExpParser(kNeedCharOrLeftParen, scanner_.Position());
  }
  Next();
  return p;
}

TRENode* TREParser::ParseClass(TREParseTree& tree) {
  const auto member = [&]() {
    return scanner_.Token() == tk_Range ? tree.MakeRange(scanner_.Char(), scanner_.RangeEnd())
                                        : tree.MakeRange(scanner_.Char(), scanner_.Char());
  };
  Next();
  if (scanner_.Token() == tk_ClassClose) throw ERegExpParser(kBadCharClass, scanner_.Position());
  TRENode* p = member();
  for (Next(); scanner_.Token() != tk_ClassClose; Next()) p = tree.MakeNode(nk_Union, p, member());
  return p;
}

TRENode* TREParser::ParseNegClass() {
  TREParseTree members;
  TREParseTree complement;
  members.SetHeadNode(ParseClass(members));
  members.MakeLeavesDisjoint();
  complement.MakeAnyChar();
  for (const auto& leaf : members.LeafList()) SubtractRange(*leaf, complement);

  const TRENodeList& remaining = complement.LeafList();
  // A class that excludes everything "." matches becomes the leaf of code 0: it is an ordinary
  // range that the automaton compiles, yet no text character has code 0 (0 ends the text), so it
  // matches nothing.
  if (remaining.empty()) return parse_tree_.MakeRange(0, 0);
  TRENode* r = parse_tree_.MakeRange(remaining[0]->StartCode, remaining[0]->EndCode);
  for (std::size_t i = 1; i < remaining.size(); ++i) {
    r = parse_tree_.MakeNode(nk_Union, r,
                             parse_tree_.MakeRange(remaining[i]->StartCode, remaining[i]->EndCode));
  }
  return r;
}

void TREParser::SubtractRange(const TRENode& range, TREParseTree& tree) {
  std::size_t i = 0;
  while (i < tree.LeafList().size()) {
    const TRENode& q = *tree.LeafList()[i];
    if (range.EndCode < q.StartCode || range.StartCode > q.EndCode) {
      ++i;
      continue;
    }
    // The parts of q below and above range go to the end of the list, where they are met again
    // without overlapping range; q itself leaves, and the next leaf moves into place i.
    const std::int32_t q_start = q.StartCode;
    const std::int32_t q_end = q.EndCode;
    tree.MakeRangeIfValid(q_start, std::int32_t{range.StartCode} - 1);
    tree.MakeRangeIfValid(std::int32_t{range.EndCode} + 1, q_end);
    tree.DeleteLeaf(i);
  }
}

}  // namespace regex
