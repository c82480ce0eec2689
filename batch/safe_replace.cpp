// Safe replacement: a working file beside the target, renamed into place after a check that the target is
// still the file read; in-place writes, under a journal, where a rename would lose links or access.
#include "batch/safe_replace.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "batch/file_copy.h"
#include "batch/write_journal.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/write_back.h"

namespace batch {

namespace {

using platform::TempFile;

// Writes pieces to a file through a buffer reused by every file, so that a large text costs no fresh
// memory; throws EWriteError naming the file.
class BufferedWriter {
 public:
  explicit BufferedWriter(platform::File& file) : file_(file) { Buffer().clear(); }

  // Takes the next piece; a large one goes to the file at once instead of through the buffer.
  void Write(std::string_view piece) {
    std::string& buffer = Buffer();
    if (buffer.size() + piece.size() > kBufferBytes || piece.size() >= kDirectBytes) Flush();
    if (piece.size() >= kDirectBytes) {
      Put(piece);
    } else {
      buffer.append(piece);
    }
  }
  // Writes what the buffer holds.
  void Flush() {
    std::string& buffer = Buffer();
    if (!buffer.empty()) Put(buffer);
    buffer.clear();
  }

 private:
  // Writes bytes to the file. Every few megabytes the system is told to start writing them to the disk:
  // the disk then works while the rest is made, instead of all of it waiting for the flush at the end
  // of the run (16 MB: 40 to 38 ms, 128 MB: 195 to 181 ms). Only a hint; its failure changes nothing.
  void Put(std::string_view bytes) {
    file_.Write(bytes);
    written_ += static_cast<std::int64_t>(bytes.size());
    if (written_ - started_ >= kStartWritingBytes) {
      file_.StartWriteBack(started_, written_ - started_);
      started_ = written_;
    }
  }

  // Pieces are written once the buffer would hold more than this.
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  // Pieces at least this large are written as they come.
  static constexpr std::size_t kDirectBytes = 64 * 1024;
  // Written bytes handed to the disk at a time.
  static constexpr std::int64_t kStartWritingBytes = std::int64_t{4} << 20;
  // The buffer shared by every writer of the thread.
  static std::string& Buffer() {
    thread_local std::string buffer;
    return buffer;
  }

  platform::File& file_;
  // Bytes written so far, and how many of them the disk was told to write.
  std::int64_t written_ = 0;
  std::int64_t started_ = 0;
};

// Opens for writing the file that path leads to, through a link where path is one, and sets real to that
// file's path (the new text must replace the file, not the link). Returns an invalid File when there is no
// such file (nothing is created) or it cannot be held. The common case, no link, costs no extra look.
platform::File HoldForWrite(const std::string& path, std::string& real) {
  real = path;
  platform::File held = platform::File::OpenToReplace(path);
  if (held.IsOpen()) return held;
  const std::optional<platform::FileStatus> entry = platform::StatusOf(path, false);
  if (!entry || entry->kind != platform::FileKind::kSymlink) return held;
  real = platform::ResolveLinks(path);
  if (real.empty()) return platform::File();
  return platform::File::OpenToReplace(real);
}

// Returns true when the held file no longer has the contents read_as describes: another program wrote it
// since it was read.
bool ChangedSince(const platform::File& held, const platform::FileStatus& read_as) {
  const platform::FileStatus now = held.Status();
  return now.size != read_as.size || now.modified_ns != read_as.modified_ns ||
         now.changed_ns != read_as.changed_ns;
}

// After a failed write in place of held (whose journal is pending): puts original back when it is known,
// or else the complete copy beside the file (temp, when it exists) in its place; the journal goes once the
// file is whole again, and stays for the next run otherwise.
void UndoFailedWrite(platform::File& held, const std::string& real, std::optional<std::string_view> original,
                     TempFile& temp, PendingWrite& pending) {
  try {
    // Without the old text, the complete copy beside the file takes its place instead.
    if (!original) throw platform::EWriteError(held.Path());
    WriteInPlace(held, *original);
    pending.Discard();
  } catch (const platform::EWriteError&) {
    try {
      temp.Replace(real, std::move(held));
      platform::FlushFolder(platform::ExtractFileDir(real));
      pending.Discard();
    } catch (const std::runtime_error&) {
    }
  }
}

// Writes held over in place with the complete new text, from content or else from the working file beside
// it, under a journal; an interrupt waits until the file is whole.
void WriteOverInPlace(platform::File& held, const std::string& real, const std::string* content,
                      TempFile& temp, std::optional<std::string_view> original) {
  const platform::DeferInterrupts whole_write;
  PendingWrite pending = content != nullptr ? PendingWrite::Store(real, held, *content)
                                            : PendingWrite::StoreCopyOf(real, held, temp.file());
  try {
    if (content != nullptr) {
      WriteInPlace(held, *content);
    } else {
      CopyInPlace(held, temp.file());
    }
  } catch (const platform::EWriteError&) {
    UndoFailedWrite(held, real, original, temp, pending);
    throw;
  }
  pending.Discard();
}

}  // namespace

ReplaceOutcome ReplaceContentsStreamed(const std::string& path, const ContentProducer& produce,
                                       std::optional<std::string_view> original,
                                       const platform::FileStatus& read_as, platform::File held,
                                       platform::KeepReplaced* keep) {
  // Holding the file for writing keeps other openers out and refuses a read-only or held file, as
  // creating it anew would.
  std::string real = held.IsOpen() ? held.Path() : path;
  if (!held.IsOpen()) held = HoldForWrite(path, real);
  if (!held.IsOpen()) throw platform::EFCreateError(path);
  // The path was opened by name again: it must still lead to the file read.
  if (held.StatusAtOpen().id != read_as.id) return ReplaceOutcome::kChanged;

  TempFile temp = TempFile::Beside(real, path);
  if (!temp.IsOpen()) {
    // The folder takes no new file: the contents are written in place, so they are needed whole, and
    // without the old text the file could not be put back after a failed write.
    if (!original) throw platform::EFCreateError(path);
    std::string content;
    if (!produce([&content](std::string_view piece) { content.append(piece); })) {
      return ReplaceOutcome::kAbandoned;
    }
    if (ChangedSince(held, read_as)) return ReplaceOutcome::kChanged;
    if (keep != nullptr) keep->KeepByCopy(held);
    WriteOverInPlace(held, real, &content, temp, original);
    return ReplaceOutcome::kReplaced;
  }
  BufferedWriter writer(temp.file());
  if (!produce([&writer](std::string_view piece) { writer.Write(piece); })) return ReplaceOutcome::kAbandoned;
  writer.Flush();

  if (held.StatusAtOpen().links == 1 && temp.TakeAccessOf(held)) {
    return temp.ReplaceSame(real, std::move(held), read_as, keep) == platform::ReplaceResult::kReplaced
               ? ReplaceOutcome::kReplaced
               : ReplaceOutcome::kChanged;
  }

  // Several names share this file, or a new file could not be given what controls access to it: it is
  // written in place from the complete copy beside it, which stays there until the write is done, so a
  // failure can be undone from the original or completed from it; the journal completes a write that a
  // kill cuts short.
  if (ChangedSince(held, read_as)) return ReplaceOutcome::kChanged;
  temp.file().Sync();
  if (keep != nullptr) keep->KeepByCopy(held);
  WriteOverInPlace(held, real, nullptr, temp, original);
  return ReplaceOutcome::kReplaced;
}

ReplaceOutcome ReplaceContents(const std::string& path, std::string_view content, std::string_view original,
                               const platform::FileStatus& read_as, platform::File held,
                               platform::KeepReplaced* keep) {
  return ReplaceContentsStreamed(
      path,
      [content](const ContentWriter& write) {
        write(content);
        return true;
      },
      original, read_as, std::move(held), keep);
}

StagedContents StageContents(const std::string& path, const platform::File& source,
                             std::string_view content) {
  StagedContents staged;
  if (source.StatusAtOpen().links != 1) return staged;
  staged.temp_ = TempFile::Beside(path, path);
  if (!staged.temp_.IsOpen()) return staged;
  BufferedWriter writer(staged.temp_.file());
  writer.Write(content);
  writer.Flush();
  if (!staged.temp_.TakeAccessOf(source)) staged.temp_ = TempFile();
  return staged;
}

ReplaceOutcome CommitStaged(StagedContents staged, const platform::FileStatus& read_as, platform::File held) {
  if (held.StatusAtOpen().id != read_as.id) return ReplaceOutcome::kChanged;
  const std::string real = held.Path();
  return staged.temp_.ReplaceSame(real, std::move(held), read_as) == platform::ReplaceResult::kReplaced
             ? ReplaceOutcome::kReplaced
             : ReplaceOutcome::kChanged;
}

FlushWritesAtEnd::~FlushWritesAtEnd() {
  if (reported) return;
  try {
    FlushWrites();
  } catch (const platform::EFlushError&) {
  }
}

void FlushWrites() {
  const std::vector<std::string> failed = platform::FlushWrittenFiles();
  if (!failed.empty()) throw platform::EFlushError(failed);
}

}  // namespace batch
