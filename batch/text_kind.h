// Telling Shift-JIS text from the text kinds that replacement leaves alone.
//
// Replacement reads every file as code page 932 bytes. A file in another encoding would be damaged by it
// (an ASCII replacement writes Shift-JIS bytes into UTF-8, and a UTF-8 lead byte swallows the byte after
// it), so such a file is recognised first: by a UTF-8 or UTF-16 byte-order mark at its start, or by bytes
// that hold at least one non-ASCII sequence and are valid UTF-8 throughout. Real Shift-JIS Japanese is
// practically never valid UTF-8, and pure ASCII stays Shift-JIS, since both read it alike.
#pragma once

#include <cstddef>
#include <string_view>

namespace batch {

// What a file's bytes are, as far as replacement cares.
enum class TextKind {
  kShiftJis,  // code page 932 text (or pure ASCII): replaced
  kUtf8,      // valid UTF-8 with at least one non-ASCII character, no byte-order mark
  kUtf8Bom,   // begins with the UTF-8 byte-order mark EF BB BF
  kUtf16,     // begins with a UTF-16 byte-order mark, FF FE or FE FF
};

// Returns the kind of bytes held as a whole.
TextKind DetectTextKind(std::string_view bytes);
// DetectTextKind that also tells, in the same pass, whether the bytes hold a zero byte.
TextKind DetectTextKind(std::string_view bytes, bool& zero_byte);

// Returns the kind that the first bytes of a file show by a byte-order mark alone: kUtf8Bom, kUtf16, or
// kShiftJis when they begin with no mark (the rest of the file may still be UTF-8).
TextKind ByteOrderMarkKind(std::string_view head);

// DetectTextKind for a file read in consecutive pieces, which may cut a character anywhere.
class TextKindScanner {
 public:
  // Starts a scan that also looks for zero bytes when find_zero_bytes (a reader of pieces finds them
  // itself: the bytes that the UTF-8 check passes over need no second look then).
  explicit TextKindScanner(bool find_zero_bytes = false) : find_zero_(find_zero_bytes) {}

  // Takes the next piece of the file.
  void Feed(std::string_view piece);
  // Returns the kind of all bytes fed so far, taken as the whole file.
  TextKind Kind() const;
  // Returns true when a byte fed so far is zero; only for a scan made to find them.
  bool ZeroByte() const { return zero_; }

 private:
  // Checks piece as UTF-8, continuing the sequence that the piece before left open, and looks for zero
  // bytes in what it checks; returns where it stopped (the piece's end unless the bytes are no UTF-8).
  std::size_t CheckUtf8(std::string_view piece);

  // Bytes fed so far, up to the three that a byte-order mark needs.
  char head_[3] = {};
  int head_size_ = 0;
  // Some byte sequence is no UTF-8: the bytes are Shift-JIS whatever follows.
  bool invalid_ = false;
  // Zero bytes are looked for, and one has been seen.
  bool find_zero_ = false;
  bool zero_ = false;
  // A non-ASCII UTF-8 sequence has been seen.
  bool non_ascii_ = false;
  // Continuation bytes still owed by the sequence under way.
  int owed_ = 0;
  // The range of the next continuation byte (narrower after E0, ED, F0 and F4).
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

}  // namespace batch
