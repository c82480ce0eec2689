// Failure texts, summary blocks and progress calls shared by the four operations.
#include "batch/summary.h"

#include "batch/shown_name.h"

namespace batch {

void NoteFile(std::string& failures, const std::string& path) {
  // A name with a line end in it would otherwise read as two entries, or as a closing sentence.
  failures += QuoteName(path);
  failures += "\r\n";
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
