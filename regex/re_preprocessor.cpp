// Dictionary rewriting of literal pattern characters into alternations of their variants.
#include "regex/re_preprocessor.h"

namespace regex {

TREPreProcessor::TREPreProcessor(std::string_view reg_exp_str) : scanner_(reg_exp_str) {}

void TREPreProcessor::SetRegExpStr(std::string_view str) { scanner_.SetRegExpStr(str); }

void TREPreProcessor::Run() {
  processed_reg_exp_str_ = scanner_.RegExpStr();
  if (use_synonym_dic_) {
    Process(&TREPreProcessor::FindSynonym);
    // The fuzzy-character pass works on the output of the synonym pass.
    scanner_.SetRegExpStr(processed_reg_exp_str_);
  }
  if (use_fuzzy_char_dic_) Process(&TREPreProcessor::FindFuzzyChar);
}

void TREPreProcessor::MakeTokenList() {
  int start = scanner_.Position();
  ClearTokenList();
  for (TRETokenKind kind = scanner_.GetToken(); kind != tk_End; kind = scanner_.GetToken()) {
    token_list_.push_back({kind, scanner_.Char(), scanner_.RangeEnd(), start, scanner_.Position()});
    start = scanner_.Position();
  }
  // The closing record guarantees that every run of literal tokens ends before the list does.
  token_list_.push_back({tk_End, 0, 0, 0, 0});
}

void TREPreProcessor::ClearTokenList() { token_list_.clear(); }

std::string_view TREPreProcessor::SourceText(const TRETokenRec& rec) const {
  if (rec.EndPos <= rec.StartPos) return {};
  return std::string_view(scanner_.RegExpStr())
      .substr(static_cast<std::size_t>(rec.StartPos - 1),
              static_cast<std::size_t>(rec.EndPos - rec.StartPos));
}

void TREPreProcessor::Process(FindMatchFn find_match) {
  processed_reg_exp_str_.clear();
  MakeTokenList();
  const int count = static_cast<int>(token_list_.size());
  bool in_bracket = false;
  int i = 0;
  while (i < count) {
    const TRETokenRec& rec = token_list_[static_cast<std::size_t>(i)];
    if (rec.Token == tk_ClassOpen || rec.Token == tk_NegClassOpen) in_bracket = true;
    if (rec.Token == tk_ClassClose) in_bracket = false;
    if (rec.Token != tk_Char || in_bracket) {
      processed_reg_exp_str_ += SourceText(rec);
      ++i;
      continue;
    }
    // A run of literal characters: a dictionary match never reaches past its last token.
    int j = i;
    while (token_list_[static_cast<std::size_t>(j)].Token == tk_Char) ++j;
    while (i < j) {
      const int matched_end = (this->*find_match)(i, j);
      if (matched_end == -1) {
        processed_reg_exp_str_ += SourceText(token_list_[static_cast<std::size_t>(i)]);
        ++i;
      } else {
        processed_reg_exp_str_ += replace_str_;
        i = matched_end;
      }
    }
    i = j;
  }
}

int TREPreProcessor::FindSynonym(int start_idx, int end_idx) {
  for (const TREDictionary* dic : synonym_dic_list_) {
    const int matched_end = MatchInDic(start_idx, end_idx, *dic);
    if (matched_end != -1) return matched_end;
  }
  return -1;
}

int TREPreProcessor::FindFuzzyChar(int start_idx, int end_idx) {
  for (const TREDictionary* dic : fuzzy_char_dic_list_) {
    const int matched_end = MatchInDic(start_idx, end_idx, *dic);
    if (matched_end != -1) return matched_end;
  }
  return -1;
}

int TREPreProcessor::MatchInDic(int start_idx, int end_idx, const TREDictionary& dic) {
  // The first group in dictionary order wins, whatever the length of the entry that matched.
  for (const TREDicGroup& group : dic) {
    for (const std::string& entry : group) {
      const int matched_end = MatchEntry(entry, start_idx, end_idx);
      if (matched_end == -1) continue;
      replace_str_ = "(";
      for (std::size_t k = 0; k < group.size(); ++k) {
        if (k > 0) replace_str_ += '|';
        replace_str_ += QuoteMetaChars(group[k]);
      }
      replace_str_ += ')';
      return matched_end;
    }
  }
  return -1;
}

int TREPreProcessor::MatchEntry(std::string_view entry, int start_idx, int end_idx) const {
  if (entry.empty()) return -1;
  int idx = start_idx;
  int pos = 1;
  TREChar c = GetChar(entry, pos);
  // Records hold decoded codes, so "\." matches the entry "." and "\x82a0" matches "あ".
  while (c != 0 && idx < end_idx) {
    if (c != token_list_[static_cast<std::size_t>(idx)].Char) return -1;
    ++idx;
    c = GetChar(entry, pos);
  }
  if (c != 0) return -1;
  return idx;
}

}  // namespace regex
