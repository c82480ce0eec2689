// TREParser: builds the parse tree of one pattern by recursive descent over the scanner's tokens.
//
// Grammar, loosest first: alternation "|", concatenation, one postfix "*", "+" or "?", and primaries
// (a character, a group, a bracket expression, ".", "^", "$"). After a successful Run the leaves of
// the tree are disjoint and every node reachable from HeadNode has all its operands.
#pragma once

#include <string_view>

#include "regex/re_parse_tree.h"
#include "regex/re_scanner.h"

namespace regex {

// Parses one pattern into a TREParseTree; made for one pattern and run once.
class TREParser {
 public:
  // Prepares a scanner on the pattern and an empty tree.
  explicit TREParser(std::string_view reg_exp_str);
  TREParser(const TREParser&) = delete;
  TREParser& operator=(const TREParser&) = delete;

  // Parses the whole pattern into ParseTree; throws ERegExpParser on a syntax error.
  void Run();
  // The tree built by Run.
  TREParseTree& ParseTree() { return parse_tree_; }
  // The tree built by Run.
  const TREParseTree& ParseTree() const { return parse_tree_; }

 private:
  // Reads the next token.
  void Next() { scanner_.GetToken(); }
  // Parses alternatives separated by "|", left-associative.
  TRENode* ParseUnion();
  // Parses a sequence of postfix expressions; nk_Empty when there is none.
  TRENode* ParseConcat();
  // Parses a primary followed by at most one "*", "+" or "?".
  TRENode* ParsePostfix();
  // Parses a character, group, bracket expression, "." or anchor; throws on any other token.
  TRENode* ParsePrimary();
  // Parses the members of a bracket expression into tree as a union of leaves; stops on "]".
  TRENode* ParseClass(TREParseTree& tree);
  // Parses a negated bracket expression into its complement against "."; stops on "]".
  TRENode* ParseNegClass();
  // Removes the codes of range from every leaf of tree, splitting the leaves that it cuts.
  static void SubtractRange(const TRENode& range, TREParseTree& tree);

  // The deepest nesting of groups that is parsed; a deeper pattern is refused as too complex.
  static constexpr int kMaxGroupDepth = 1000;

  // The number of groups open at the current token.
  int group_depth_ = 0;
  // The tree being built; destroyed after the scanner.
  TREParseTree parse_tree_;
  // The scanner on the pattern.
  TREScanner scanner_;
};

}  // namespace regex
