// TAWKStr: template expansion and replacement of every match.

#include "regex/re_awk.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "regex/messages.h"
#include "regex/re_char.h"
#include "regex/re_fuzzy_dic.h"

namespace regex {
namespace {

// Bytes made from a template, each with the 1-based template position it came from, so that an
// error found in a later pass still names a position of the template.
struct Traced {
  // The bytes.
  std::string bytes;
  // origin[i] is the template position of bytes[i].
  std::vector<int> origin;
  // The position that stands for the end of the bytes (the template's length plus one).
  int end_origin = 1;

  // Appends the bytes of code, all from template position at.
  void Append(TREChar code, int at) {
    const std::string part = CharToStr(code);
    bytes += part;
    origin.insert(origin.end(), part.size(), at);
  }
  // Returns the template position for a 1-based position of the bytes.
  int Map(int pos) const {
    return pos >= 1 && static_cast<std::size_t>(pos) <= origin.size()
               ? origin[static_cast<std::size_t>(pos) - 1]
               : end_origin;
  }
};

// Runs step, turning the position of an ERegExpParser it raises into a template position.
template <typename Step>
auto MapErrors(const Traced& in, Step step) {
  try {
    return step();
  } catch (const ERegExpParser& e) {
    throw ERegExpParser(e.what(), in.Map(e.ErrorPos()));
  }
}

// Returns in with every backslash sequence replaced by the character it denotes.
Traced ExpandEscapesTraced(const Traced& in) {
  return MapErrors(in, [&] {
    Traced out;
    out.end_origin = in.end_origin;
    const std::string_view text = in.bytes;
    const int length = static_cast<int>(text.size());
    int index = 1;
    while (index <= length) {
      const int at = in.Map(index);
      const TREChar code = GetChar(text, index);
      out.Append(code == '\\' ? ReadEscape(text, index) : code, at);
    }
    return out;
  });
}

// Returns the template after its first two passes: every backslash copied with the character after
// it (a backslash before "&" doubled, so that it survives as one), then the escapes expanded.
Traced ProtectAndExpand(std::string_view templ) {
  Traced protect;
  const int length = static_cast<int>(templ.size());
  protect.end_origin = length + 1;
  int index = 1;
  while (index <= length) {
    const int at = index;
    TREChar code = GetChar(templ, index);
    if (code == '\\') {
      protect.Append('\\', at);
      const int next_at = index;
      // 0 when the template ends here; its zero byte then makes the escape pass fail.
      code = GetChar(templ, index);
      if (code == '&') protect.Append('\\', at);
      protect.Append(code, next_at);
    } else {
      protect.Append(code, at);
    }
  }
  return ExpandEscapesTraced(protect);
}

// Returns the expanded template cut at every "&" that stands for the matched text: the replacement
// of a match is the parts joined with the matched text.
std::vector<std::string> SplitAtMatched(const Traced& expanded) {
  return MapErrors(expanded, [&] {
    std::vector<std::string> parts(1);
    const std::string_view text = expanded.bytes;
    const int length = static_cast<int>(text.size());
    int index = 1;
    while (index <= length) {
      const TREChar code = GetChar(text, index);
      if (code == '&') {
        parts.emplace_back();
      } else if (code == '\\') {
        const TREChar next = GetChar(text, index);
        if (next == '&') {
          parts.back() += '&';
        } else {
          if (next != 0) UngetChar(text, index);
          parts.back() += '\\';
        }
      } else {
        parts.back() += CharToStr(code);
      }
    }
    return parts;
  });
}

// Returns the parts of templ between the places of the matched text; throws for a faulty template.
std::vector<std::string> PrepareTemplate(std::string_view templ) {
  return SplitAtMatched(ProtectAndExpand(templ));
}

// Copies n bytes; short runs, the usual case between dense matches, without a library call.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    // Two eight-byte moves that overlap in the middle.
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The replacement of a match, made from the parts of a template between the places of the matched
// text; written straight into room the caller has made, as it is made once per match.
class Replacement {
 public:
  // Takes the parts of a prepared template.
  explicit Replacement(std::vector<std::string> parts) : parts_(std::move(parts)) {
    for (const std::string& part : parts_) fixed_ += part.size();
  }
  // The number of bytes of the replacement of a match of matched bytes.
  std::size_t Size(std::size_t matched) const { return fixed_ + (parts_.size() - 1) * matched; }
  // Writes the replacement of matched at out, Size(matched.size()) bytes.
  void Write(char* out, std::string_view matched) const {
    CopyBytes(out, parts_.front().data(), parts_.front().size());
    out += parts_.front().size();
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      CopyBytes(out, matched.data(), matched.size());
      out += matched.size();
      CopyBytes(out, parts_[i].data(), parts_[i].size());
      out += parts_[i].size();
    }
  }
  // Appends the replacement of matched to out.
  void AppendTo(std::string& out, std::string_view matched) const {
    const std::size_t at = out.size();
    out.resize(at + Size(matched.size()));
    Write(out.data() + at, matched);
  }

 private:
  // The parts; the matched text stands between each two.
  std::vector<std::string> parts_;
  // The bytes of all parts.
  std::size_t fixed_ = 0;
};

// One piece of a template that refers to groups: bytes, then the text of a group (none for -1).
struct GroupPiece {
  std::string bytes;
  int group = -1;
};

// Returns the pieces of templ, where "\0" to "\9" refer to the whole match and groups 1 to 9 and "&" to
// the whole match; throws for a faulty template and for a group beyond group_count.
std::vector<GroupPiece> PrepareGroupTemplate(std::string_view templ, std::size_t group_count) {
  std::vector<GroupPiece> pieces;
  const int length = static_cast<int>(templ.size());
  int segment_start = 1;
  // The text between two group references is an ordinary template, its errors placed in the whole one.
  const auto add_segment = [&](int segment_end) {
    std::vector<std::string> parts;
    try {
      parts = PrepareTemplate(templ.substr(static_cast<std::size_t>(segment_start - 1),
                                           static_cast<std::size_t>(segment_end - segment_start)));
    } catch (const ERegExpParser& e) {
      throw ERegExpParser(e.what(), e.ErrorPos() + segment_start - 1);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      pieces.push_back({std::move(parts[i]), i + 1 < parts.size() ? 0 : -1});
    }
  };
  int index = 1;
  while (index <= length) {
    const int at = index;
    if (GetChar(templ, index) != '\\' || index > length) continue;
    const TREChar next = GetChar(templ, index);
    if (next < '0' || next > '9') continue;
    const auto group = static_cast<std::size_t>(next - '0');
    if (group > group_count) throw ERegExpParser(kNoSuchGroup, at);
    add_segment(at);
    pieces.back().group = static_cast<int>(group);
    segment_start = index;
  }
  add_segment(length + 1);
  return pieces;
}

// The replacement of a match from a template that refers to groups.
class GroupReplacement {
 public:
  explicit GroupReplacement(std::vector<GroupPiece> pieces) : pieces_(std::move(pieces)) {}
  // Appends the replacement of the match whose groups are spans, in text, to out.
  void AppendTo(std::string& out, std::string_view text, const TREGroupSpans& spans) const {
    for (const GroupPiece& piece : pieces_) {
      out += piece.bytes;
      if (piece.group < 0) continue;
      const std::optional<MatchSpan>& span = spans[static_cast<std::size_t>(piece.group)];
      if (span) out.append(text, span->start, span->end - span->start);
    }
  }

 private:
  std::vector<GroupPiece> pieces_;
};

// Gathers the small pieces of a new text so that its sink is called once per many matches: pieces at least
// kFlushBytes long go to the sink directly, and the buffer is passed on once it holds that much. The buffer
// has room for twice that, so that what one match brings mostly fits without a check of its own.
class Gatherer {
 public:
  static constexpr std::size_t kFlushBytes = 256 * 1024;
  static constexpr std::size_t kRoom = 2 * kFlushBytes;

  // Gathers into buffer, which keeps its memory from call to call, for sink.
  Gatherer(std::string& buffer, const std::function<void(std::string_view)>& sink) : sink_(sink) {
    if (buffer.size() < kRoom) buffer.resize(kRoom);
    base_ = buffer.data();
  }
  // Passes on what is gathered.
  void Flush() {
    if (used_ != 0) sink_(std::string_view(base_, used_));
    used_ = 0;
  }
  // Passes on what is gathered once it is kFlushBytes or more.
  void FlushIfFull() {
    if (used_ >= kFlushBytes) Flush();
  }
  // Takes bytes, gathered unless they are long.
  void Put(std::string_view bytes) {
    if (bytes.size() >= kFlushBytes) {
      Flush();
      sink_(bytes);
      return;
    }
    if (bytes.size() > kRoom - used_) Flush();
    CopyBytes(base_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Returns where size bytes may be written next (Advance then takes them), or null when they can never
  // fit.
  char* Room(std::size_t size) {
    if (size > kRoom - used_) Flush();
    return size > kRoom ? nullptr : base_ + used_;
  }
  // Takes the size bytes written where Room pointed.
  void Advance(std::size_t size) { used_ += size; }
  // Passes bytes to the sink as they are, after what is gathered.
  void PutDirect(std::string_view bytes) {
    Flush();
    sink_(bytes);
  }

 private:
  const std::function<void(std::string_view)>& sink_;
  char* base_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace

TAWKStr::TAWKStr() { FuzzyCharDicList().push_back(&FuzzyCharDic()); }

bool TAWKStr::UseFuzzyCharDic() const { return PreProcessor().UseFuzzyCharDic(); }

void TAWKStr::SetUseFuzzyCharDic(bool value) {
  PreProcessor().SetUseFuzzyCharDic(value);
  AssignRegExp(RegExp());
}

bool TAWKStr::UseSynonymDic() const { return PreProcessor().UseSynonymDic(); }

void TAWKStr::SetUseSynonymDic(bool value) {
  PreProcessor().SetUseSynonymDic(value);
  AssignRegExp(RegExp());
}

void TAWKStr::AssignRegExp(std::string_view value) {
  TMatchCORE::AssignRegExp(value);
  search_proc_ = HasLineHead() || HasLineTail() ? &TMatchCORE::SearchAtLineHead : &TMatchCORE::SearchSimple;
  // The groups are read from the pattern the search compiled, so that both see the same language.
  group_matcher_.reset();
  if (use_groups_) group_matcher_ = std::make_unique<TREGroupMatcher>(CacheKey(CurrentIndex()));
}

void TAWKStr::SetUseGroups(bool value) {
  use_groups_ = value;
  AssignRegExp(RegExp());
}

void TAWKStr::CheckTemplate(std::string_view templ) const {
  if (group_matcher_) {
    PrepareGroupTemplate(templ, group_matcher_->GroupCount());
  } else {
    PrepareTemplate(templ);
  }
}

bool TAWKStr::BeginsLine(std::string_view searched, std::size_t start) {
  return start == 0 ||
         (searched[start - 1] == '\n' && !IsTrailByte(searched.data(), searched.data() + start - 1));
}

void TAWKStr::ResolveGroups(std::string_view searched, std::size_t start, std::size_t end,
                            TREGroupSpans& spans) const {
  if (!group_matcher_) {
    spans.assign(1, MatchSpan{start, end});
    return;
  }
  const unsigned char separator = LineSeparator() == mcls_CRLF ? '\r' : '\n';
  group_matcher_->Resolve(searched, MatchSpan{start, end}, BeginsLine(searched, start), separator, spans);
}

MatchCount TAWKStr::ForEachMatchWithGroups(std::string_view text,
                                           const std::function<void(const TREGroupSpans&)>& f,
                                           bool more_follows) const {
  TREGroupSpans spans;
  const std::string_view searched = text.substr(0, TextEnd(text));
  return WalkMatches(
      text,
      [&](std::size_t start, std::size_t end) {
        ResolveGroups(searched, start, end, spans);
        f(spans);
      },
      more_follows);
}

std::string TAWKStr::ExpandEscapes(std::string_view text) {
  Traced in;
  in.bytes = std::string(text);
  in.end_origin = static_cast<int>(text.size()) + 1;
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) in.origin.push_back(i);
  return ExpandEscapesTraced(in).bytes;
}

std::string TAWKStr::ExpandReplacement(std::string_view templ, std::string_view matched) {
  std::string out;
  Replacement(PrepareTemplate(templ)).AppendTo(out, matched);
  return out;
}

std::string TAWKStr::ExpandGroupReplacement(std::string_view templ, std::string_view text,
                                            const TREGroupSpans& spans) {
  std::string out;
  GroupReplacement(PrepareGroupTemplate(templ, spans.empty() ? 0 : spans.size() - 1)).AppendTo(out, text, spans);
  return out;
}

std::optional<MatchSpan> TAWKStr::Find(std::string_view text, std::size_t pos, bool at_line_head) const {
  if (match_method_ == mm_Reference) {
    return at_line_head ? (this->*search_proc_)(text, pos) : SearchMidLine(text, pos);
  }
  const unsigned char separator = LineSeparator() == mcls_CRLF ? '\r' : '\n';
  if (match_method_ == mm_Walks) return CurrentMatcher().SearchByWalks(text, pos, at_line_head, separator);
  return CurrentMatcher().Search(text, pos, at_line_head, separator);
}

std::optional<MatchSpan> TAWKStr::Search(std::string_view text, std::size_t pos) const {
  return Find(text.substr(0, TextEnd(text)), pos, true);
}

template <typename OnMatch>
MatchCount TAWKStr::WalkMatches(std::string_view text, OnMatch&& on_match, bool more_follows) const {
  // A zero byte ends what is searched; the bytes behind it are only copied.
  if (match_method_ == mm_Fast && CurrentMatcher().SearchesMany()) {
    // Matches that are never empty and know no lines: each search resumes where the last match ended.
    const TREFastMatcher& matcher = CurrentMatcher();
    const std::string_view searched = matcher.SearchManyEndsAtZero() ? text : text.substr(0, TextEnd(text));
    constexpr std::size_t kAtOnce = 64;
    MatchSpan spans[kAtOnce];
    MatchCount count = 0;
    for (std::size_t pos = 0;;) {
      const std::size_t got = matcher.SearchMany(searched, pos, spans, kAtOnce);
      for (std::size_t i = 0; i < got; ++i) on_match(spans[i].start, spans[i].end);
      count += static_cast<MatchCount>(got);
      if (got < kAtOnce) return count;
      pos = spans[kAtOnce - 1].end;
    }
  }
  const std::string_view searched = text.substr(0, TextEnd(text));
  const std::size_t end_of_search = searched.size();
  std::optional<MatchSpan> match = Find(searched, 0, true);
  MatchCount count = 0;
  while (match) {
    // Only an empty match can stand at the end of a piece that ends with a line end; the next piece
    // finds it at its start, which begins a line as the cut does.
    if (more_follows && match->start >= end_of_search) break;
    on_match(match->start, match->end);
    ++count;
    std::size_t resume = match->end;
    if (match->start == match->end && resume < end_of_search) {
      // After an empty match one character is passed over unchanged; a double-byte character, and
      // under mcls_CRLF a CR LF pair, are passed over whole. A lone CR goes alone: taking the byte
      // after it as well would cut a double-byte character that follows in two.
      const auto byte = static_cast<unsigned char>(searched[resume]);
      const bool crlf = LineSeparator() == mcls_CRLF && byte == '\r' && resume + 1 < end_of_search &&
                        searched[resume + 1] == '\n';
      const bool pair = IsLeadByte(byte) || crlf;
      resume += pair && resume + 1 < end_of_search ? 2 : 1;
    }
    if (resume >= end_of_search) break;
    // A line begins after an LF character; an LF byte that a lead byte has taken as its second byte
    // is none, as the searches themselves read it.
    const bool at_line_head =
        searched[resume - 1] == '\n' && !IsTrailByte(searched.data(), searched.data() + resume - 1);
    match = Find(searched, resume, at_line_head);
  }
  return count;
}

MatchCount TAWKStr::ForEachMatch(std::string_view text,
                                 const std::function<void(std::size_t, std::size_t)>& f,
                                 bool more_follows) const {
  return WalkMatches(text, f, more_follows);
}

MatchCount TAWKStr::CountMatches(std::string_view text, bool more_follows) const {
  if (match_method_ == mm_Fast) {
    // The run search ends the text at its first zero byte itself.
    if (const std::optional<std::size_t> count = CurrentMatcher().CountMany(text)) {
      return static_cast<MatchCount>(*count);
    }
  }
  return WalkMatches(text, [](std::size_t, std::size_t) {}, more_follows);
}

MatchCount TAWKStr::ReplaceAll(std::string_view templ, std::string& text) const {
  std::string out;
  const MatchCount count = ReplaceAllInto(templ, text, out);
  if (count > 0) text = std::move(out);
  return count;
}

MatchCount TAWKStr::ReplaceAllInto(std::string_view templ, std::string_view text, std::string& out) const {
  // Offsets into the unchanged text, and one output string: linear in the text whatever the number
  // of matches. The template is expanded once, at the first match, so a faulty one raises there.
  std::optional<Replacement> replacement;
  std::optional<GroupReplacement> group_replacement;
  TREGroupSpans spans;
  const std::string_view searched = group_matcher_ ? text.substr(0, TextEnd(text)) : text;
  const std::size_t out_start = out.size();
  std::size_t copied = 0;
  try {
    const MatchCount count = WalkMatches(text, [&](std::size_t start, std::size_t end) {
      if (!replacement && !group_replacement) {
        if (group_matcher_) {
          group_replacement.emplace(PrepareGroupTemplate(templ, group_matcher_->GroupCount()));
        } else {
          replacement.emplace(PrepareTemplate(templ));
        }
        out.reserve(out_start + text.size() + text.size() / 8);
      }
      out.append(text, copied, start - copied);
      if (group_replacement) {
        ResolveGroups(searched, start, end, spans);
        group_replacement->AppendTo(out, text, spans);
      } else {
        replacement->AppendTo(out, text.substr(start, end - start));
      }
      copied = end;
    });
    if (count == 0) return 0;
    out.append(text, copied);
    return count;
  } catch (...) {
    out.resize(out_start);
    throw;
  }
}

MatchCount TAWKStr::ReplaceAllTo(std::string_view templ, std::string_view text,
                                 const std::function<void(std::string_view)>& sink, bool more_follows) const {
  // The buffer keeps its memory from call to call: a file replaced piece by piece calls once per piece.
  Gatherer gather(piece_buffer_, sink);
  std::size_t copied = 0;
  MatchCount count = 0;
  if (group_matcher_) {
    // Groups make each replacement of its own length: it is made apart, then gathered like the text.
    std::optional<GroupReplacement> group_replacement;
    TREGroupSpans spans;
    const std::string_view searched = text.substr(0, TextEnd(text));
    std::string made;
    count = WalkMatches(
        text,
        [&](std::size_t start, std::size_t end) {
          if (!group_replacement) {
            group_replacement.emplace(PrepareGroupTemplate(templ, group_matcher_->GroupCount()));
          }
          gather.Put(text.substr(copied, start - copied));
          gather.FlushIfFull();
          ResolveGroups(searched, start, end, spans);
          made.clear();
          group_replacement->AppendTo(made, text, spans);
          gather.Put(made);
          gather.FlushIfFull();
          copied = end;
        },
        more_follows);
  } else {
    std::optional<Replacement> replacement;
    count = WalkMatches(
        text,
        [&](std::size_t start, std::size_t end) {
          if (!replacement) replacement.emplace(PrepareTemplate(templ));
          const std::string_view matched = text.substr(start, end - start);
          const std::size_t size = replacement->Size(matched.size());
          gather.Put(text.substr(copied, start - copied));
          copied = end;
          char* const room = gather.Room(size);
          if (room == nullptr) {
            // A replacement larger than the buffer goes on its own.
            std::string large;
            replacement->AppendTo(large, matched);
            gather.PutDirect(large);
            return;
          }
          replacement->Write(room, matched);
          gather.Advance(size);
          gather.FlushIfFull();
        },
        more_follows);
  }
  if (count == 0) return 0;
  gather.Flush();
  if (copied < text.size()) sink(text.substr(copied));
  return count;
}

}  // namespace regex
