// The exceptions through which the platform layer reports failures; what() is exactly the text shown to the
// user.
//
// Callers that go on with the next file catch EFOpenError and EFCreateError by name; EReadError and
// EWriteError (a failure in the middle of reading or writing an open file) are meant to end the whole run.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file cannot be opened: "ファイル <path> は開けません".
class EFOpenError : public std::runtime_error {
 public:
  // Builds the message from the path.
  explicit EFOpenError(const std::string& path);
  // The path that could not be opened.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A file cannot be created or cut to zero length: "ファイル <path> を作成できません".
class EFCreateError : public std::runtime_error {
 public:
  // Builds the message from the path.
  explicit EFCreateError(const std::string& path);
  // The path that could not be created.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Reading an open file failed: "ファイル <path> を読み込めません".
class EReadError : public std::runtime_error {
 public:
  // Builds the message from the path.
  explicit EReadError(const std::string& path);
  // The path of the file being read.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Writing an open file failed (for example a full disk): "ファイル <path> に書き込めません".
class EWriteError : public std::runtime_error {
 public:
  // Builds the message from the path.
  explicit EWriteError(const std::string& path);
  // The path of the file being written.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Files written by a run may not be on the disk: flushing them failed (a write-back error of the device).
// One line "ファイル <path> はディスクに書き込まれていない可能性があります" per file.
class EFlushError : public std::runtime_error {
 public:
  // Builds the message from the paths.
  explicit EFlushError(const std::vector<std::string>& paths);
  // The files that may not be on the disk.
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

// Text cannot be converted between UTF-8 and code page 932; the message names the character or byte.
class ECodePageError : public std::runtime_error {
 public:
  // Takes the complete message.
  explicit ECodePageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
