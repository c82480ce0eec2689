// TREPreProcessor: rewrites a pattern so that its literal characters also match their variants.
//
// Each literal character, or short run of them, outside bracket expressions that an entry of a
// dictionary group matches is replaced by "(" entry1 "|" entry2 ... ")" listing the whole group with
// its metacharacters quoted. The result is ordinary pattern syntax. A synonym pass and a fuzzy-character
// pass share the mechanism; each runs only when its flag is on, and with both off the pattern is
// returned unchanged without being scanned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "regex/re_char.h"
#include "regex/re_scanner.h"

namespace regex {

// One group of equivalent forms: entries of code page 932 bytes, possibly empty, in a fixed order.
using TREDicGroup = std::vector<std::string>;
// A dictionary: groups in a fixed order; the first group with a matching entry wins.
using TREDictionary = std::vector<TREDicGroup>;

// One token of the pattern being rewritten; its source text is bytes StartPos..EndPos-1.
struct TRETokenRec {
  // The kind of token.
  TRETokenKind Token = tk_End;
  // The scanner's Char for the token.
  TREChar Char = 0;
  // The scanner's RangeEnd (meaningful for tk_Range only).
  TREChar RangeEnd = 0;
  // 1-based position of the token's first byte; 0 for the closing record.
  int StartPos = 0;
  // Position just after the token's last byte; 0 for the closing record.
  int EndPos = 0;
};

// Rewrites patterns with the attached dictionaries; the dictionaries are not owned.
class TREPreProcessor {
 public:
  // Prepares a scanner on reg_exp_str; both flags are off and no dictionary is attached.
  explicit TREPreProcessor(std::string_view reg_exp_str);
  TREPreProcessor(const TREPreProcessor&) = delete;
  TREPreProcessor& operator=(const TREPreProcessor&) = delete;

  // Restarts the scanner on str.
  void SetRegExpStr(std::string_view str);
  // Runs the enabled passes; the result is in ProcessedRegExpStr. Throws the scanner's ERegExpParser.
  void Run();
  // The result of the last Run.
  const std::string& ProcessedRegExpStr() const { return processed_reg_exp_str_; }
  // The dictionaries of the fuzzy-character pass; an owner adds its dictionaries here.
  std::vector<const TREDictionary*>& FuzzyCharDicList() { return fuzzy_char_dic_list_; }
  // The token records of the last pass, closed by a tk_End record.
  const std::vector<TRETokenRec>& TokenList() const { return token_list_; }

  // True when Run makes the fuzzy-character pass.
  bool UseFuzzyCharDic() const { return use_fuzzy_char_dic_; }
  // Turns the fuzzy-character pass on or off.
  void SetUseFuzzyCharDic(bool value) { use_fuzzy_char_dic_ = value; }
  // True when Run makes the synonym pass.
  bool UseSynonymDic() const { return use_synonym_dic_; }
  // Turns the synonym pass on or off.
  void SetUseSynonymDic(bool value) { use_synonym_dic_ = value; }

 private:
  // Selects the dictionaries of one pass.
  using FindMatchFn = int (TREPreProcessor::*)(int start_idx, int end_idx);

  // Scans the whole pattern into TokenList.
  void MakeTokenList();
  // Empties TokenList.
  void ClearTokenList();
  // One pass: rewrites every run of literal tokens outside brackets with find_match.
  void Process(FindMatchFn find_match);
  // Returns the index after the records matched by a synonym dictionary, or -1.
  int FindSynonym(int start_idx, int end_idx);
  // Returns the index after the records matched by a fuzzy-character dictionary, or -1.
  int FindFuzzyChar(int start_idx, int end_idx);
  // Finds the first group of dic with an entry matching at start_idx; sets ReplaceStr; returns the
  // index after the matched records, or -1.
  int MatchInDic(int start_idx, int end_idx, const TREDictionary& dic);
  // Returns the index after the records that entry matches from start_idx (before end_idx), or -1.
  int MatchEntry(std::string_view entry, int start_idx, int end_idx) const;
  // Returns the bytes of the pattern that a record was scanned from.
  std::string_view SourceText(const TRETokenRec& rec) const;

  // The scanner, reused for every pattern.
  TREScanner scanner_;
  // The result of the last Run.
  std::string processed_reg_exp_str_;
  // Dictionaries of the synonym pass; there is no way to add one, so it stays empty.
  std::vector<const TREDictionary*> synonym_dic_list_;
  // Dictionaries of the fuzzy-character pass.
  std::vector<const TREDictionary*> fuzzy_char_dic_list_;
  // Token records of the current pass.
  std::vector<TRETokenRec> token_list_;
  // The alternation built for the last dictionary match.
  std::string replace_str_;
  // Flag of the fuzzy-character pass.
  bool use_fuzzy_char_dic_ = false;
  // Flag of the synonym pass.
  bool use_synonym_dic_ = false;
};

}  // namespace regex
