// TREParseTree: the parse tree of one pattern, operator nodes over character-range leaves.
//
// Nodes are shared: one leaf serves every place that uses the same range, and "X+" uses the subtree
// X twice, so the tree is a directed acyclic graph and a node may have several parents. The tree
// owns every node through its two lists and frees them only as a whole (Clear or destruction).
// After MakeLeavesDisjoint no two leaves share a code; a leaf that was split keeps its identity as
// a union of the smaller leaves, so every parent still sees the same set of codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "regex/re_char.h"

namespace regex {

class TREParser;

// The kinds of parse-tree node; the values are fixed.
enum TRENodeKind : std::uint8_t {
  nk_Range = 0,     // one character with a code in StartCode..EndCode
  nk_LineHead = 1,  // "^"; StartCode = EndCode = its code
  nk_LineTail = 2,  // "$"; StartCode = EndCode = its code
  nk_Concat = 3,    // Left followed by Right
  nk_Union = 4,     // Left or Right
  nk_Closure = 5,   // Left repeated zero or more times
  nk_Empty = 6,     // the empty string
};

// One node. Range and anchor nodes use StartCode and EndCode; the other kinds use Left and Right.
// A range leaf can be turned into a union in place, so both shapes share this record.
struct TRENode {
  // What the node stands for.
  TRENodeKind Kind = nk_Empty;
  // First operand (nk_Concat, nk_Union, nk_Closure); null otherwise.
  TRENode* Left = nullptr;
  // Second operand (nk_Concat, nk_Union); null otherwise.
  TRENode* Right = nullptr;
  // First code of a range or the code of an anchor.
  TREChar StartCode = 0;
  // Last code (inclusive) of a range or the code of an anchor.
  TREChar EndCode = 0;
};

// Owning list of nodes; pointers to its nodes stay valid while they are listed.
using TRENodeList = std::vector<std::unique_ptr<TRENode>>;

// The tree: HeadNode is the root; NodeList owns every node that is not a range leaf, LeafList owns
// every nk_Range node, no two of them with the same StartCode and EndCode.
class TREParseTree {
 public:
  TREParseTree();
  virtual ~TREParseTree();
  TREParseTree(const TREParseTree&) = delete;
  TREParseTree& operator=(const TREParseTree&) = delete;

  // Returns a new node of the kind with the operands, owned by NodeList.
  TRENode* MakeNode(TRENodeKind kind, TRENode* left, TRENode* right);
  // Returns the existing leaf with both codes, or a new one appended to LeafList.
  TRENode* MakeRange(TREChar start_code, TREChar end_code);
  // Returns null when end_code < start_code (the arguments may be -1 or 0x10000), else MakeRange.
  TRENode* MakeRangeIfValid(std::int32_t start_code, std::int32_t end_code);
  // Returns a new nk_LineHead node holding code.
  TRENode* MakeLineHead(TREChar code);
  // Returns a new nk_LineTail node holding code.
  TRENode* MakeLineTail(TREChar code);
  // Returns the subtree for ".": every code 1 to 0xFCFC except LF and CR.
  virtual TRENode* MakeAnyChar();
  // Turns a listed range leaf into Union(left, right) in place and moves it to NodeList;
  // throws std::runtime_error(kParseTreeFatal) when an operand is null or leaf is not a listed leaf.
  void TurnIntoUnion(TRENode* leaf, TRENode* left, TRENode* right);
  // Splits overlapping leaves until no two leaves share a code.
  void MakeLeavesDisjoint();
  // Frees every node, empties both lists and sets HeadNode to null.
  void Clear();

  // The root, null while the tree is empty.
  TRENode* HeadNode() const { return head_node_; }
  // Sets the root; the node must be owned by this tree.
  void SetHeadNode(TRENode* node) { head_node_ = node; }
  // Every node that is not a range leaf, in order of creation.
  const TRENodeList& NodeList() const { return node_list_; }
  // Every range leaf, in the order that creation and splitting left them.
  const TRENodeList& LeafList() const { return leaf_list_; }

 private:
  friend class TREParser;

  // Splits the overlap of two leaves; returns true when it changed the leaf list.
  bool SplitOverlap(TRENode* a, TRENode* b);
  // Frees leaf index of LeafList; nothing that is still used may refer to it.
  void DeleteLeaf(std::size_t index);

  // The root.
  TRENode* head_node_ = nullptr;
  // Operator, anchor and empty nodes, and leaves turned into unions.
  TRENodeList node_list_;
  // Range leaves.
  TRENodeList leaf_list_;
};

}  // namespace regex
