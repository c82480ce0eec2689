// The input check that runs before an operation touches anything: the first condition of the operation's
// list that holds decides the message and the control that gets the focus.
#include "batch/messages.h"
#include "batch/operations.h"

namespace batch {

namespace {

// Returns true when text holds nothing but bytes below 33.
bool IsBlank(std::string_view text) { return TrimForCheck(text).empty(); }

}  // namespace

std::string TrimForCheck(std::string_view text) {
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) < 33; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

ValidationFailure CheckReplaceInput(const FileList& list, const ReplaceOptions& options) {
  if (list.empty()) return ValidationFailure::kNoFiles;
  // Blanks are a search text of their own; only a text of no bytes at all is missing.
  if (options.search.empty()) return ValidationFailure::kNoSearchText;
  if (options.backup && IsBlank(options.backup_ext)) return ValidationFailure::kNoBackupExtension;
  return ValidationFailure::kNone;
}

ValidationFailure CheckRenameInput(const FileList& list, const RenameOptions& options) {
  if (list.empty()) return ValidationFailure::kNoFiles;
  if (!options.rename_file && !options.change_extension) return ValidationFailure::kNothingToChange;
  if (options.rename_file && IsBlank(options.prefix)) return ValidationFailure::kNoFileName;
  if (options.change_extension && IsBlank(options.extension)) return ValidationFailure::kNoNewExtension;
  return ValidationFailure::kNone;
}

ValidationFailure CheckTimeInput(const FileList& list, const TimeOptions& options) {
  if (list.empty()) return ValidationFailure::kNoFiles;
  if (!options.created && !options.modified && !options.accessed) return ValidationFailure::kNoTimeChecked;
  return ValidationFailure::kNone;
}

ValidationFailure CheckWipeInput(const FileList& list) {
  return list.empty() ? ValidationFailure::kNoFiles : ValidationFailure::kNone;
}

const char* ValidationMessage(ValidationFailure failure) {
  switch (failure) {
    case ValidationFailure::kNone:
      return "";
    case ValidationFailure::kNoFiles:
      return msg::kNoFiles;
    case ValidationFailure::kNoSearchText:
      return msg::kNoSearchText;
    case ValidationFailure::kNoBackupExtension:
    case ValidationFailure::kNoNewExtension:
      return msg::kNoExtension;
    case ValidationFailure::kNothingToChange:
    case ValidationFailure::kNoTimeChecked:
      return msg::kNothingChecked;
    case ValidationFailure::kNoFileName:
      return msg::kNoFileName;
  }
  return "";
}

}  // namespace batch
