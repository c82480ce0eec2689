/*
 * Pins down the checks made on the input of the batch operations: which failure each one returns
 * and what it looks at first. Several table rows break more than one rule at once but expect a
 * single failure, so they fix the order of the checks as well as the rules. The last test ties
 * each failure value used here to its message text.
 */
#include <gtest/gtest.h>

#include <string>

#include "batch/messages.h"
#include "batch/operations.h"

namespace batch {
namespace {

const FileList kOneFile = {"/tmp/a.txt"};

// The limit is the byte value 33: "!" is exactly 33 and stays, while the blank (32) and 0x1F (31)
// go. The bytes 0x81 0x40 must be compared as unsigned, or 0x81 would count as negative and be
// cut.
TEST(TrimForCheck, RemovesBytesBelow33AtBothEndsOnly) {
  EXPECT_EQ(TrimForCheck(" \t\r\na b\x1F "), "a b");
  EXPECT_EQ(TrimForCheck("\x81\x40"), "\x81\x40");  // the full-width space stays
  EXPECT_EQ(TrimForCheck("  "), "");
  EXPECT_EQ(TrimForCheck("!"), "!");
}

TEST(CheckReplaceInput, TestsListThenSearchThenBackupExtension) {
  struct Case {
    FileList list;
    std::string search;
    bool backup;
    std::string backup_ext;
    ValidationFailure failure;
  };
  const Case cases[] = {
      {{}, "", true, "", ValidationFailure::kNoFiles},
      {kOneFile, "", true, "", ValidationFailure::kNoSearchText},
      {kOneFile, " ", true, "bak", ValidationFailure::kNone},  // blanks are a search text
      {kOneFile, "a", true, " \t", ValidationFailure::kNoBackupExtension},
      {kOneFile, "a", true, "\x81\x40", ValidationFailure::kNone},
      {kOneFile, "a", false, "", ValidationFailure::kNone},  // no backup, extension not tested
  };
  for (const Case& c : cases) {
    // PrintToString escapes control and non-ASCII bytes, so the trace of a failing row stays
    // readable.
    SCOPED_TRACE(testing::PrintToString(c.search) + " / " + testing::PrintToString(c.backup_ext));
    ReplaceOptions options;
    options.search = c.search;
    options.backup = c.backup;
    options.backup_ext = c.backup_ext;
    EXPECT_EQ(CheckReplaceInput(c.list, options), c.failure);
  }
}

TEST(CheckRenameInput, TestsListThenTicksThenPrefixThenExtension) {
  struct Case {
    FileList list;
    bool rename_file;
    std::string prefix;
    bool change_extension;
    std::string extension;
    ValidationFailure failure;
  };
  const Case cases[] = {
      {{}, false, "", false, "", ValidationFailure::kNoFiles},
      {kOneFile, false, "p", false, "htm", ValidationFailure::kNothingToChange},
      {kOneFile, true, " ", true, "", ValidationFailure::kNoFileName},
      {kOneFile, true, "p", true, " ", ValidationFailure::kNoNewExtension},
      {kOneFile, false, "", true, "htm", ValidationFailure::kNone},  // prefix not ticked, not tested
      {kOneFile, true, "\x81\x40", false, "", ValidationFailure::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.prefix) + " / " + testing::PrintToString(c.extension));
    RenameOptions options;
    options.rename_file = c.rename_file;
    options.prefix = c.prefix;
    options.change_extension = c.change_extension;
    options.extension = c.extension;
    EXPECT_EQ(CheckRenameInput(c.list, options), c.failure);
  }
}

TEST(CheckTimeInput, NeedsOneTime) {
  TimeOptions options;
  EXPECT_EQ(CheckTimeInput({}, options), ValidationFailure::kNoFiles);
  EXPECT_EQ(CheckTimeInput(kOneFile, options), ValidationFailure::kNoTimeChecked);
  // A value-initialized time is enough: having a time counts, not what it holds. One of the times
  // suffices.
  options.accessed = platform::LocalDateTime{};
  EXPECT_EQ(CheckTimeInput(kOneFile, options), ValidationFailure::kNone);
  EXPECT_EQ(CheckWipeInput({}), ValidationFailure::kNoFiles);
  EXPECT_EQ(CheckWipeInput(kOneFile), ValidationFailure::kNone);
}

TEST(ValidationMessage, GivesTheProgramsWords) {
  // No failure gives an empty string, not a null pointer, which EXPECT_STREQ would tell apart.
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNone), "");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoFiles), "ファイルが登録されていません");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoSearchText), "検索文字列が入力されていません");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoBackupExtension), "拡張子が入力されていません");
  // Two pairs of failures share a text, here the two extension failures and below kNothingToChange
  // with kNoTimeChecked, so the text alone does not identify the failure.
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoNewExtension), "拡張子が入力されていません");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNothingToChange), "何もチェックされていません");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoTimeChecked), "何もチェックされていません");
  EXPECT_STREQ(ValidationMessage(ValidationFailure::kNoFileName), "ファイル名が入力されていません");
}

}  // namespace
}  // namespace batch
