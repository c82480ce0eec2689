// The compiled-expression component and its cache.

#include "regex/re_regexp.h"

#include <string>
#include <utility>

#include "regex/re_nfa.h"
#include "regex/re_parser.h"

namespace regex {

TRegularExpression::TRegularExpression() : pre_processor_("") {
  cache_.push_back({"", nullptr, false, nullptr});
  current_index_ = 0;
  CompileExpression(cache_[current_index_].key);
}

TRegularExpression::~TRegularExpression() = default;

void TRegularExpression::AssignRegExp(std::string_view value) {
  // value may view reg_exp_ itself (a rewrite of the current pattern), which changes below.
  std::string kept(value);
  pre_processor_.SetRegExpStr(kept);
  pre_processor_.Run();
  const std::string key = pre_processor_.ProcessedRegExpStr();
  try {
    const int found = FindInCache(key);
    if (found >= 0) {
      current_index_ = static_cast<std::size_t>(found);
    } else {
      // Eviction always takes the last entry, so the oldest insertion goes first however often it
      // was hit; entry 0 never goes.
      if (cache_.size() >= kCacheCapacity) cache_.pop_back();
      cache_.insert(cache_.begin() + 1, CacheEntry{key, nullptr, false, nullptr});
      current_index_ = 1;
      CompileExpression(key);
    }
    reg_exp_ = std::move(kept);
  } catch (...) {
    current_index_ = 0;
    reg_exp_.clear();
    throw;
  }
}

namespace {

// Returns true when a character label of nfa holds the code of CR or of LF.
bool HoldsLineBreak(const TRE_NFA& nfa) {
  const auto holds = [](const TRE_NFATransition& t, TREChar code) {
    return t.StartCode <= code && code <= t.EndCode;
  };
  for (int i = 0; i < nfa.TransitionCount(); ++i) {
    const TRE_NFATransition& t = nfa.Transition(i);
    // The reserved labels lie above every text code, so only character ranges can hold these.
    if (holds(t, '\r') || holds(t, '\n')) return true;
  }
  return false;
}

}  // namespace

void TRegularExpression::CompileExpression(std::string_view pattern) {
  try {
    TREParser parser(pattern);
    parser.Run();
    TRE_NFA nfa(parser, LineHeadCode(), LineTailCode());
    nfa.Build();
    cache_[current_index_].matcher = std::make_unique<TREFastMatcher>(nfa);
    cache_[current_index_].crosses_lines = HoldsLineBreak(nfa);
  } catch (...) {
    cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(current_index_));
    current_index_ = 0;
    throw;
  }
}

const TRE_DFA& TRegularExpression::CurrentDFA() const {
  const CacheEntry& entry = cache_[current_index_];
  if (!entry.dfa) {
    // The key compiled once already, so parsing it again cannot fail.
    TREParser parser(entry.key);
    parser.Run();
    TRE_NFA nfa(parser, LineHeadCode(), LineTailCode());
    nfa.Build();
    auto dfa = std::make_unique<TRE_DFA>(nfa);
    dfa->Build();
    entry.dfa = std::move(dfa);
  }
  return *entry.dfa;
}

int TRegularExpression::FindInCache(std::string_view key) const {
  for (std::size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

void TRegularExpression::ClearCache() {
  cache_.resize(1);
  current_index_ = 0;
  reg_exp_.clear();
}

}  // namespace regex
