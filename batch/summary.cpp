// Failure texts, summary blocks and progress calls shared by the four operations.
#include "batch/summary.h"

#include "batch/shown_name.h"

namespace batch {

void NoteFile(std::string& failures, const std::string& path) {
  // A name with a line end in it would otherwise read as two entries, or as a closing sentence.
  failures += QuoteName(path);
  failures += "\r\n";
}

std::size_t NotedFiles(const std::string& failures) {
  // Every name is quoted onto one line, so each line end closes one file.
  std::size_t count = 0;
  for (std::size_t at = failures.find("\r\n"); at != std::string::npos; at = failures.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

void AppendBlock(std::string& summary, const std::string& failures, std::string_view line1,
                 std::string_view line2) {
  if (failures.empty()) return;
  summary += "\r\n\r\n";
  summary += failures;
  summary += line1;
  if (!line2.empty()) {
    summary += "\r\n";
    summary += line2;
  }
}

void ReportProgress(const Progress& progress, std::size_t done, std::size_t total, const std::string& path) {
  if (progress.on_file) progress.on_file(done, total, path);
}

}  // namespace batch
