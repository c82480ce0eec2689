// TRegularExpression: owns the compiled form of the current pattern and a cache of recently compiled
// patterns.
//
// Writing RegExp preprocesses the pattern; the result is the cache key. A key found in the cache is
// selected as it stands; otherwise the key is compiled (parser, TRE_NFA, TRE_DFA) into a new entry at
// position 1, the last entry being evicted first when the cache is full. Entry 0 is always the empty
// pattern and is never evicted; a hit does not move an entry. After a failed compilation the current
// expression is the empty pattern and RegExp reads "" while the other entries stay.
//
// Compiling keeps the pattern's NFA in a TREFastMatcher, which builds deterministic states on demand
// while searching, so a pattern is never refused for the size of its deterministic automaton. The
// complete automaton (TRE_DFA) that the straightforward search walks is built only when it is first
// asked for.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_dfa.h"
#include "regex/re_fast_match.h"
#include "regex/re_preprocessor.h"

namespace regex {

// The compiled-expression component; the base of TMatchCORE and TAWKStr.
class TRegularExpression {
 public:
  // The largest number of cache entries, entry 0 included.
  static constexpr std::size_t kCacheCapacity = 30;

  // Compiles the empty pattern into entry 0 and selects it.
  TRegularExpression();
  virtual ~TRegularExpression();
  TRegularExpression(const TRegularExpression&) = delete;
  TRegularExpression& operator=(const TRegularExpression&) = delete;

  // The pattern last written, as written (before preprocessing); "" after a failed write.
  const std::string& RegExp() const { return reg_exp_; }
  // Writes the pattern through AssignRegExp; throws ERegExpParser on a faulty pattern.
  void SetRegExp(std::string_view value) { AssignRegExp(value); }

  // The complete automaton of the current entry, built on the first call for it; throws
  // ERegExpParser(kPatternTooComplex) when it would exceed the construction's budget.
  const TRE_DFA& CurrentDFA() const;
  // The fast searches of the current entry.
  const TREFastMatcher& CurrentMatcher() const { return *cache_[current_index_].matcher; }
  // True when the current expression has a line-head anchor.
  bool HasLineHead() const { return CurrentMatcher().LineHeadUsed(); }
  // True when the current expression has a line-tail anchor.
  bool HasLineTail() const { return CurrentMatcher().LineTailUsed(); }
  // True when a match of the current expression can hold a CR or an LF character; when false, a text
  // cut just after a line end can be searched piece by piece.
  bool CanMatchLineBreak() const { return cache_[current_index_].crosses_lines; }
  // The code of the line-head label of compiled automata; above kHighestTextCode in any override.
  virtual TREChar LineHeadCode() const { return 0xFFFD; }
  // The code of the line-tail label of compiled automata; above kHighestTextCode in any override.
  virtual TREChar LineTailCode() const { return 0xFFFE; }
  // The preprocessor's fuzzy-character dictionaries, so that a descendant can register its own.
  std::vector<const TREDictionary*>& FuzzyCharDicList() { return pre_processor_.FuzzyCharDicList(); }

  // Returns the index of the entry whose key equals key byte for byte, or -1.
  int FindInCache(std::string_view key) const;
  // Destroys every entry but entry 0 with its automaton, and selects entry 0 (RegExp reads "").
  void ClearCache();
  // The number of cache entries.
  std::size_t CacheCount() const { return cache_.size(); }
  // The key (preprocessed pattern) of entry index.
  const std::string& CacheKey(std::size_t index) const { return cache_[index].key; }
  // The index of the current entry.
  std::size_t CurrentIndex() const { return current_index_; }

 protected:
  // Compiles pattern into the automaton of the current entry; on failure removes that entry, selects
  // entry 0 and rethrows (ERegExpParser for a faulty pattern).
  virtual void CompileExpression(std::string_view pattern);
  // The writer of RegExp: preprocesses value and selects or compiles its entry. Errors of the
  // preprocessor leave everything as it was; errors of compiling leave entry 0 selected and RegExp "".
  virtual void AssignRegExp(std::string_view value);
  // The preprocessor that makes the cache keys.
  TREPreProcessor& PreProcessor() { return pre_processor_; }
  // The preprocessor that makes the cache keys.
  const TREPreProcessor& PreProcessor() const { return pre_processor_; }

 private:
  // One cache entry: a preprocessed pattern and its automata.
  struct CacheEntry {
    // The preprocessed pattern.
    std::string key;
    // Its fast searches; set once compiled.
    std::unique_ptr<TREFastMatcher> matcher;
    // True when a character label of its automaton holds CR or LF.
    bool crosses_lines = false;
    // Its complete automaton; built when first asked for.
    mutable std::unique_ptr<TRE_DFA> dfa;
  };

  // The pattern as last written.
  std::string reg_exp_;
  // The entries; 0 is the empty pattern, new ones go to 1, eviction takes the last.
  std::vector<CacheEntry> cache_;
  // The entry whose automaton is matched.
  std::size_t current_index_ = 0;
  // Rewrites patterns with the dictionaries before they are looked up.
  TREPreProcessor pre_processor_;
};

}  // namespace regex
