// The CR LF rewrite and the literal search of text replacement.
#include "batch/line_text.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace batch {

namespace {

// The line end that joining puts after every line.
constexpr std::string_view kCrLf = "\r\n";

// Returns the first CR or LF in [p, e), or e.
const char* FindLineBreak(const char* p, const char* e) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; e - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < e; ++p) {
    if (*p == '\r' || *p == '\n') return p;
  }
  return e;
}

#if defined(__x86_64__)
// FindLoneBreak's check 64 bytes at a time: returns where the faulty byte stands and sets found, or returns
// the first byte it did not look at (fewer than 64 remain) with cr_before telling whether the byte before is
// a CR.
__attribute__((target("avx2"))) const char* FindLoneBreakWide(const char* p, const char* e, bool& cr_before,
                                                              bool& found) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const auto mask = [](__m256i a, __m256i b) __attribute__((target("avx2"))) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)))};
  };
  for (; e - p >= 64; p += 64) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const std::uint64_t crs = mask(x0, cr) | mask(x1, cr) << 32;
    const std::uint64_t lfs = mask(x0, lf) | mask(x1, lf) << 32;
    const std::uint64_t expected = (crs << 1) | (cr_before ? 1u : 0u);
    if (lfs != expected) {
      found = true;
      const int bit = __builtin_ctzll(lfs ^ expected);
      // A missing LF is the fault of the CR before it, which may stand in the block before.
      if ((expected >> bit & 1u) != 0) return p + bit - 1;
      return p + bit;
    }
    cr_before = (crs >> 63) != 0;
  }
  return p;
}

// True when the processor has the instructions of FindLoneBreakWide.
bool HasWideCheck() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

// Returns the first position in [p, e) that breaks the CR LF rule - an LF that no CR stands before, or a CR
// that no LF follows (also a CR as the last byte) - or e. Many bytes are checked at once: every LF must stand
// where the bytes one further on from a CR stand.
const char* FindLoneBreak(const char* p, const char* e) {
  bool cr_before = false;
#if defined(__x86_64__)
  if (HasWideCheck()) {
    bool found = false;
    p = FindLoneBreakWide(p, e, cr_before, found);
    if (found) return p;
  }
#endif
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; e - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr)));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
    const unsigned expected = ((crs << 1) | (cr_before ? 1u : 0u)) & 0xFFFFu;
    if (lfs != expected) {
      const int bit = __builtin_ctz(lfs ^ expected);
      // A missing LF is the fault of the CR before it, which may stand in the block before.
      if ((expected >> bit & 1u) != 0) return p + bit - 1;
      return p + bit;
    }
    cr_before = (crs >> 15) != 0;
  }
#endif
  for (; p < e; ++p) {
    if (cr_before && *p != '\n') return p - 1;
    if (!cr_before && *p == '\n') return p;
    cr_before = *p == '\r';
  }
  return cr_before ? e - 1 : e;
}

#if defined(__x86_64__)
// The loop of IsCrLfText(text, zero_byte) over 64 bytes at a time: returns the first byte it did not look at
// (fewer than 64 remain); sets lone when a line end breaks the CR LF rule (cr_before as in
// FindLoneBreakWide) and zero when a byte is zero.
__attribute__((target("avx2"))) const char* CrLfAndZeroWide(const char* p, const char* e, bool& cr_before,
                                                            bool& lone, bool& zero) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const auto mask = [](__m256i a, __m256i b) __attribute__((target("avx2"))) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)))};
  };
  __m256i least = _mm256_set1_epi8(-1);
  std::uint64_t faults = 0;
  for (; e - p >= 64; p += 64) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const std::uint64_t crs = mask(x0, cr) | mask(x1, cr) << 32;
    const std::uint64_t lfs = mask(x0, lf) | mask(x1, lf) << 32;
    faults |= lfs ^ ((crs << 1) | (cr_before ? 1u : 0u));
    cr_before = (crs >> 63) != 0;
    least = _mm256_min_epu8(least, _mm256_min_epu8(x0, x1));
  }
  lone = lone || faults != 0;
  zero = zero || _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
  return p;
}
#endif

}  // namespace

bool IsCrLfText(std::string_view text, bool& zero_byte) {
  // Every byte is looked at for the zero byte, so the line ends are checked all along as well rather
  // than up to the first fault.
  const char* p = text.data();
  const char* const e = p + text.size();
  bool cr_before = false;
  bool lone = false;
  bool zero = false;
#if defined(__x86_64__)
  if (HasWideCheck()) p = CrLfAndZeroWide(p, e, cr_before, lone, zero);
#endif
  for (; p < e; ++p) {
    lone = lone || (*p == '\n') != cr_before;
    cr_before = *p == '\r';
    zero = zero || *p == '\0';
  }
  zero_byte = zero;
  // A CR as the last byte has no LF after it; a text that does not end with a line end is joined with one.
  return text.empty() || (!lone && !cr_before && text.back() == '\n');
}

bool IsCrLfText(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() < 2 || text[text.size() - 2] != '\r' || text.back() != '\n') return false;
  return FindLoneBreak(text.data(), text.data() + text.size()) == text.data() + text.size();
}

std::string JoinCrLf(std::string_view text) {
  if (IsCrLfText(text)) return std::string(text);
  std::string out;
  JoinCrLfInto(text, out);
  return out;
}

void JoinCrLfInto(std::string_view text, std::string& out) {
  out.clear();
  // Most files end their lines with LF or CR LF; room for a few extra CRs avoids regrowing.
  out.reserve(text.size() + text.size() / 32 + 2);
  const char* p = text.data();
  const char* const e = p + text.size();
  while (p < e) {
    const char* brk = FindLineBreak(p, e);
    out.append(p, brk);
    out += kCrLf;
    if (brk == e) break;
    p = brk + 1;
    if (*brk == '\r' && p < e && *p == '\n') ++p;
  }
}

PlainFinder::PlainFinder(std::string_view search) {
  if (!search.empty()) finder_.emplace(std::string(search));
}

std::size_t PlainFinder::Next(std::string_view text, std::size_t b) const {
  return finder_ ? finder_->Next(text, b) : std::string_view::npos;
}

regex::MatchCount ReplacePlainInto(std::string_view text, std::string_view search, std::string_view replacement,
                     std::string& out) {
  const PlainFinder finder(search);
  regex::MatchCount count = 0;
  std::size_t copied = 0;
  // Each scan restarts at the end of the last occurrence, a character boundary.
  for (std::size_t r = finder.Next(text, 0); r != std::string_view::npos; r = finder.Next(text, copied)) {
    if (count == 0) out.reserve(out.size() + text.size() + text.size() / 8);
    out.append(text, copied, r - copied);
    out.append(replacement);
    copied = r + search.size();
    ++count;
  }
  if (count > 0) out.append(text, copied);
  return count;
}

std::string ReplacePlain(std::string_view text, std::string_view search, std::string_view replacement,
                         regex::MatchCount& count) {
  std::string out;
  count = ReplacePlainInto(text, search, replacement, out);
  if (count == 0) return std::string(text);
  return out;
}

regex::MatchCount ReplacePlainTo(std::string_view text, std::string_view search, std::string_view replacement,
                   const std::function<void(std::string_view)>& sink) {
  // Small pieces are gathered so that the sink is called once per many occurrences; runs of unchanged text
  // at least this long go to the sink directly. The buffer keeps its memory from call to call and has
  // room for twice that, so that an occurrence with the unchanged run before it needs no check of its own.
  constexpr std::size_t kGatherBytes = 256 * 1024;
  constexpr std::size_t kRoom = 2 * kGatherBytes;
  thread_local std::string buffer;
  if (buffer.size() < kRoom) buffer.resize(kRoom);
  char* const base = buffer.data();
  std::size_t used = 0;
  const auto flush = [&] {
    if (used != 0) sink(std::string_view(base, used));
    used = 0;
  };
  // A replacement too large for the room left goes through the sink on its own.
  const bool replacement_fits = replacement.size() <= kGatherBytes;
  const PlainFinder finder(search);
  regex::MatchCount count = 0;
  std::size_t copied = 0;
  for (std::size_t r = finder.Next(text, 0); r != std::string_view::npos; r = finder.Next(text, copied)) {
    const std::string_view unchanged = text.substr(copied, r - copied);
    if (unchanged.size() >= kGatherBytes) {
      flush();
      sink(unchanged);
    } else {
      // used stays below kGatherBytes between occurrences, so both fit.
      std::memcpy(base + used, unchanged.data(), unchanged.size());
      used += unchanged.size();
    }
    if (replacement_fits) {
      std::memcpy(base + used, replacement.data(), replacement.size());
      used += replacement.size();
    } else {
      flush();
      sink(replacement);
    }
    if (used >= kGatherBytes) flush();
    copied = r + search.size();
    ++count;
  }
  if (count == 0) return 0;
  flush();
  if (copied < text.size()) sink(text.substr(copied));
  return count;
}

CrLfJoiner::CrLfJoiner(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

void CrLfJoiner::Feed(std::string_view piece) {
  // Slices keep the buffer small; a line end cut apart by a slice is joined as one cut by pieces is.
  while (piece.size() > kFlushBytes) {
    FeedSlice(piece.substr(0, kFlushBytes));
    piece.remove_prefix(kFlushBytes);
  }
  FeedSlice(piece);
}

void CrLfJoiner::FeedSlice(std::string_view piece) {
  const char* p = piece.data();
  const char* const e = p + piece.size();
  if (p == e) return;
  if (pending_cr_) {
    buffer_ += kCrLf;
    pending_cr_ = false;
    if (*p == '\n') ++p;
  }
  while (p < e) {
    // Lines that already end with CR LF are passed on together with their line ends; a long run of them
    // goes to the sink as it is, without a copy.
    const char* brk = FindLoneBreak(p, e);
    if (brk - p >= static_cast<std::ptrdiff_t>(kDirectBytes)) {
      if (!buffer_.empty()) sink_(buffer_);
      buffer_.clear();
      sink_(std::string_view(p, static_cast<std::size_t>(brk - p)));
    } else {
      buffer_.append(p, brk);
    }
    if (brk == e) {
      at_line_start_ = e[-1] == '\n';
      p = e;
    } else if (*brk == '\r' && brk + 1 == e) {
      // Whether an LF follows is known only with the next piece.
      pending_cr_ = true;
      at_line_start_ = true;
      p = e;
    } else {
      buffer_ += kCrLf;
      at_line_start_ = true;
      p = brk + 1;
    }
    if (buffer_.size() >= kFlushBytes) {
      sink_(buffer_);
      buffer_.clear();
    }
  }
}

void CrLfJoiner::Finish() {
  if (pending_cr_ || !at_line_start_) buffer_ += kCrLf;
  pending_cr_ = false;
  at_line_start_ = true;
  if (!buffer_.empty()) sink_(buffer_);
  buffer_.clear();
}

}  // namespace batch
