// Node creation, leaf sharing and leaf splitting of TREParseTree.
#include "regex/re_parse_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "regex/messages.h"

namespace regex {

namespace {

// Appends node to list and returns it; a failing append frees the node, so nothing is left unowned.
TRENode* Adopt(TRENodeList& list, std::unique_ptr<TRENode> node) {
  TRENode* raw = node.get();
  list.push_back(std::move(node));
  return raw;
}

}  // namespace

TREParseTree::TREParseTree() = default;

TREParseTree::~TREParseTree() { Clear(); }

TRENode* TREParseTree::MakeNode(TRENodeKind kind, TRENode* left, TRENode* right) {
  auto node = std::make_unique<TRENode>();
  node->Kind = kind;
  node->Left = left;
  node->Right = right;
  return Adopt(node_list_, std::move(node));
}

TRENode* TREParseTree::MakeRange(TREChar start_code, TREChar end_code) {
  for (const auto& leaf : leaf_list_) {
    if (leaf->StartCode == start_code && leaf->EndCode == end_code) return leaf.get();
  }
  auto node = std::make_unique<TRENode>();
  node->Kind = nk_Range;
  node->StartCode = start_code;
  node->EndCode = end_code;
  return Adopt(leaf_list_, std::move(node));
}

TRENode* TREParseTree::MakeRangeIfValid(std::int32_t start_code, std::int32_t end_code) {
  if (end_code < start_code) return nullptr;
  return MakeRange(static_cast<TREChar>(start_code), static_cast<TREChar>(end_code));
}

TRENode* TREParseTree::MakeLineHead(TREChar code) {
  TRENode* node = MakeNode(nk_LineHead, nullptr, nullptr);
  node->StartCode = code;
  node->EndCode = code;
  return node;
}

TRENode* TREParseTree::MakeLineTail(TREChar code) {
  TRENode* node = MakeNode(nk_LineTail, nullptr, nullptr);
  node->StartCode = code;
  node->EndCode = code;
  return node;
}

TRENode* TREParseTree::MakeAnyChar() {
  // The creation order fixes the leaf order 11-12, 1-9, 14-0xFCFC that negated classes start from.
  TRENode* cr_lf_gap = MakeRange(11, 12);
  TRENode* below_lf = MakeRange(1, 9);
  TRENode* low = MakeNode(nk_Union, below_lf, cr_lf_gap);
  TRENode* above_cr = MakeRange(14, 0xFCFC);
  return MakeNode(nk_Union, low, above_cr);
}

void TREParseTree::TurnIntoUnion(TRENode* leaf, TRENode* left, TRENode* right) {
  if (left == nullptr || right == nullptr) throw std::runtime_error(kParseTreeFatal);
  const auto it =
      std::find_if(leaf_list_.begin(), leaf_list_.end(),
                   [leaf](const std::unique_ptr<TRENode>& listed) { return listed.get() == leaf; });
  if (it == leaf_list_.end()) throw std::runtime_error(kParseTreeFatal);
  // Reserve first so that moving the record between the lists cannot fail halfway.
  node_list_.reserve(node_list_.size() + 1);
  std::unique_ptr<TRENode> owned = std::move(*it);
  leaf_list_.erase(it);
  owned->Kind = nk_Union;
  owned->Left = left;
  owned->Right = right;
  owned->StartCode = 0;
  owned->EndCode = 0;
  node_list_.push_back(std::move(owned));
}

void TREParseTree::MakeLeavesDisjoint() {
  std::size_t i = 0;
  while (i < leaf_list_.size()) {
    bool changed = false;
    for (std::size_t j = i + 1; j < leaf_list_.size() && !changed; ++j) {
      changed = SplitOverlap(leaf_list_[j].get(), leaf_list_[i].get());
    }
    // After a split the list has changed under index i; scan again from the same place.
    if (!changed) ++i;
  }
}

bool TREParseTree::SplitOverlap(TRENode* a, TRENode* b) {
  TRENode* low = a;
  TRENode* high = b;
  if (a->StartCode > b->StartCode) std::swap(low, high);
  if (high->StartCode > low->EndCode) return false;
  if (low->StartCode == high->StartCode && low->EndCode == high->EndCode) return false;

  const std::int32_t min_end = std::min(low->EndCode, high->EndCode);
  const std::int32_t max_end = std::max(low->EndCode, high->EndCode);
  // Read the codes before any leaf turns into a union and loses them.
  const std::int32_t low_start = low->StartCode;
  const std::int32_t high_start = high->StartCode;
  const std::int32_t low_end = low->EndCode;
  // An existing equal leaf is reused, so the overlap is the shorter leaf itself when the two share
  // one end.
  TRENode* below = MakeRangeIfValid(low_start, high_start - 1);
  TRENode* overlap = MakeRangeIfValid(high_start, min_end);
  TRENode* above = MakeRangeIfValid(min_end + 1, max_end);

  if (below == nullptr) {
    TurnIntoUnion(low_end == max_end ? low : high, overlap, above);
  } else if (above == nullptr) {
    TurnIntoUnion(low, below, overlap);
  } else if (low_end == max_end) {
    TurnIntoUnion(low, MakeNode(nk_Union, below, overlap), above);
  } else {
    TurnIntoUnion(low, below, overlap);
    TurnIntoUnion(high, overlap, above);
  }
  return true;
}

void TREParseTree::DeleteLeaf(std::size_t index) {
  leaf_list_.erase(leaf_list_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TREParseTree::Clear() {
  node_list_.clear();
  leaf_list_.clear();
  head_node_ = nullptr;
}

}  // namespace regex
