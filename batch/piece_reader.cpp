#include "batch/piece_reader.h"

#include <cstring>

#include "batch/line_text.h"
#include "platform/large_memory.h"

namespace batch {

namespace {

// The buffer of every reader of the thread: its memory is supplied once, not once per file.
platform::LargeBuffer& Buffer() {
  thread_local platform::LargeBuffer buffer;
  return buffer;
}

}  // namespace

std::size_t SafeCutLength(std::string_view text) {
  if (text.size() < 2) return 0;
  // Only cuts that leave at least one byte after them: the reader must know whether a piece is the last.
  std::size_t end = text.size() - 1;
  while (end > 0) {
    const std::size_t lf = text.rfind('\n', end - 1);
    if (lf == std::string_view::npos) return 0;
    // The byte that the line end follows: a lead byte there would take the CR as its second byte.
    std::size_t before = lf;
    if (before > 0 && text[before - 1] == '\r') --before;
    if (before == 0 || !regex::IsLeadByte(static_cast<unsigned char>(text[before - 1]))) return lf + 1;
    end = lf;
  }
  return 0;
}

std::size_t LineEndCutLength(std::string_view text) {
  if (text.size() < 2) return 0;
  const std::size_t lf = text.rfind('\n', text.size() - 2);
  return lf == std::string_view::npos ? 0 : lf + 1;
}

PieceReader::PieceReader(platform::File& file, std::size_t piece_bytes, PieceCuts cuts)
    : file_(file), piece_bytes_(piece_bytes), cuts_(cuts) {}

void PieceReader::Fill(std::size_t wanted) {
  platform::LargeBuffer& buffer = Buffer();
  buffer.Grow(wanted, end_);
  while (!at_end_ && end_ < wanted) {
    const std::size_t got = file_.Read(buffer.data() + end_, buffer.capacity() - end_);
    if (got == 0) {
      at_end_ = true;
      break;
    }
    end_ += got;
  }
}

PieceEnd PieceReader::Next(std::string_view& piece) {
  platform::LargeBuffer& buffer = Buffer();
  if (begin_ > 0) {
    std::memmove(buffer.data(), buffer.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  std::size_t wanted = piece_bytes_;
  for (;;) {
    Fill(wanted);
    const std::string_view held(buffer.data(), end_);
    PieceEnd end = PieceEnd::kLast;
    if (at_end_) {
      begin_ = end_;
      piece = held;
    } else if (const std::size_t cut =
                   cuts_ == PieceCuts::kLineEnds ? LineEndCutLength(held) : SafeCutLength(held);
               cut > 0) {
      begin_ = cut;
      piece = held.substr(0, cut);
      end = PieceEnd::kMore;
    } else {
      // No safe cut yet (a very long line): the piece grows.
      wanted = end_ * 2;
      continue;
    }
    // The line ends and the zero bytes are checked in one pass, the piece being in the nearer caches
    // just after its read; the bytes after the cut are checked as part of the next piece.
    bool zero = false;
    crlf_ = IsCrLfText(piece, zero);
    if (!zero) return end;
    piece = std::string_view();
    return PieceEnd::kZeroByte;
  }
}

}  // namespace batch
