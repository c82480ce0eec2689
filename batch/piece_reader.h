// Reading a large file in pieces for a replacement that no match carries across a line end, so that the
// file is never held whole: the pieces go through one buffer that stays in the processor's caches and is
// reused from file to file.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file.h"

namespace batch {

// The size of the pieces a file is read in (a piece grows as far as its first safe cut).
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// Files at least this large are worked on piece by piece where the pattern allows it.
inline constexpr std::size_t kPiecewiseBytes = 2 * kPieceBytes;

// Returns the length of the longest start of text (shorter than text) that ends with a line end at which
// the text may be cut: an LF whose line end, once joined into CR LF, is read as characters of its own - the
// byte before it (before its CR, for a CR LF) cannot be a lead byte. Returns 0 when text has no such place.
std::size_t SafeCutLength(std::string_view text);

// Returns the length of the longest start of text (shorter than text) that ends with an LF, or 0: the cuts
// of UTF-8 text, where no character holds a CR or LF byte, so that every line end lies between characters.
std::size_t LineEndCutLength(std::string_view text);

// Where PieceReader cuts.
enum class PieceCuts {
  kSafe,      // at safe line ends only (SafeCutLength): code page 932 bytes as read
  kLineEnds,  // at every line end (LineEndCutLength): UTF-8 text, converted before it is searched
};

// What PieceReader::Next found.
enum class PieceEnd {
  kMore,      // a piece, and more follow
  kLast,      // the last piece (empty only for an empty file)
  kZeroByte,  // the file holds a zero byte: there is no piece, and the file is not to be worked on
};

// Hands out a file's bytes in pieces that end at safe cuts (see SafeCutLength), or at any line end when
// told so; the last piece holds the rest of the file and is never empty unless the file is.
class PieceReader {
 public:
  // Reads file from its current position on.
  explicit PieceReader(platform::File& file, std::size_t piece_bytes = kPieceBytes,
                       PieceCuts cuts = PieceCuts::kSafe);
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Sets piece to the next piece, valid until the next call, and says whether the file ends with it, or
  // whether the piece holds a zero byte (then piece is empty: nothing of it is handed out); throws
  // EReadError when reading fails. Not to be called after kLast or kZeroByte.
  PieceEnd Next(std::string_view& piece);
  // Returns IsCrLfText of the last piece handed out: found in the pass that looks for its zero bytes.
  bool PieceIsCrLf() const { return crlf_; }

 private:
  // Reads until the buffer holds wanted bytes or the file ends.
  void Fill(std::size_t wanted);

  platform::File& file_;
  // How much a piece holds at least, unless the file ends.
  std::size_t piece_bytes_;
  // Where a piece may end.
  PieceCuts cuts_;
  // The bytes read and not yet handed out are [begin_, end_) of the buffer.
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // True once the file has no more bytes.
  bool at_end_ = false;
  // See PieceIsCrLf.
  bool crlf_ = false;
};

}  // namespace batch
