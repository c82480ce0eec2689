// The texts of the batch operations: the input-check messages, the summary words and the sentences that
// close a summary's lists of files, in one place. The window and the command line show them as they are.
#pragma once

namespace batch::msg {

// Input check: the file list is empty.
inline constexpr char kNoFiles[] = "ファイルが登録されていません";
// Input check: the search text is empty.
inline constexpr char kNoSearchText[] = "検索文字列が入力されていません";
// Input check: the backup extension or the new extension is blank.
inline constexpr char kNoExtension[] = "拡張子が入力されていません";
// Input check: no check box of the operation is ticked.
inline constexpr char kNothingChecked[] = "何もチェックされていません";
// Input check: the name prefix is blank.
inline constexpr char kNoFileName[] = "ファイル名が入力されていません";

// Summary word of text replacement.
inline constexpr char kReplaceDone[] = "置換終了";
// Summary word of renaming and extension change.
inline constexpr char kChangeDone[] = "変更終了";
// Summary word of time-stamp setting.
inline constexpr char kTimeDone[] = "更新終了";
// Summary word of overwrite-and-delete.
inline constexpr char kDeleteDone[] = "削除終了";

// After the files that were missing or could not be opened or saved: first line of two.
inline constexpr char kRemovedFromListLine1[] = "以上のファイルは見つからないか読み取り専用のため、";
// After the files that were missing or could not be opened or saved: second line of two.
inline constexpr char kRemovedFromListLine2[] = "リストから削除しました。";
// After the files that contain a zero byte and were left as they are.
inline constexpr char kHasZeroByte[] = "以上のファイルはNUL文字（0x00）を含むため、変更せずに残しました。";
// After the files that are UTF-8 or UTF-16 text and were left as they are.
inline constexpr char kNotShiftJis[] =
    "以上のファイルはシフトJISではなくUTF-8またはUTF-16のテキストのため、変更せずに残しました。";
// After the UTF-8 files that hold a character that code page 932 cannot carry there and back unchanged.
inline constexpr char kNotCp932[] =
    "以上のファイルはUTF-8のテキストで、シフトJIS（コードページ 932）で表せない文字を含むため、変更せずに残しました。";
// After the files that another program changed, or whose path came to lead to another file (a link put
// there), between reading and writing; they were not replaced.
inline constexpr char kChangedMeanwhile[] =
    "以上のファイルは読み込んだ後に他のプログラムによって変更されたか別のファイルに置き換えられたため、置換しませんでした。";
// After the files in which a write that an earlier, interrupted run began was completed.
inline constexpr char kJournalCompleted[] = "以上のファイルは前回中断された書き込みを完了しました。";
// After the files whose journal of an interrupted write was dropped unwritten.
inline constexpr char kJournalDropped[] =
    "以上のファイルは前回中断された書き込みを行わずに、その記録を破棄しました（後から変更されたか、無くなっていたか、書き込みが始まっていなかったため）。";
// After the files that renaming could not find or open.
inline constexpr char kNotFound[] = "以上のファイルは見つかりませんでした。";
// After the files whose new name already belongs to another file.
inline constexpr char kTargetExists[] =
    "以上のファイルは新しい名前のファイルが既にあるため、名前を変えていません。";
// After the read-only files that renaming copied but could not delete: first line of two.
inline constexpr char kReadOnlyLine1[] = "以上のファイルは読み取り専用のため、";
// After the read-only files that renaming copied but could not delete: second line (no closing mark).
inline constexpr char kReadOnlyLine2[] = "ディスク上にまだ残っています";
// After the files whose times could not be set (not opened, or a time refused by the system).
inline constexpr char kTimesNotSet[] = "以上のファイルは日時を設定できませんでした。";
// After the files that overwrite-and-delete passed over or could not delete.
inline constexpr char kNotWiped[] =
    "以上のファイルは開けないか削除できなかったため、ディスク上に残っています。";
// After the symbolic links that overwrite-and-delete passed over.
inline constexpr char kLinkNotWiped[] = "以上はシンボリックリンクのため、リンク先を上書きせずに残しました。";
// After the files with other names (hard links) that overwrite-and-delete passed over.
inline constexpr char kHardLinkNotWiped[] =
    "以上のファイルは別の名前（ハードリンク）からも使われているため、上書きせずに残しました。";

// Summary word of undo.
inline constexpr char kUndoDone[] = "取消終了";
// After the files that were changed since the run that is undone, and were left as they are.
inline constexpr char kUndoChangedSince[] = "以上のファイルはその実行の後に変更されたため、元に戻しませんでした。";
// After the files that could not be restored: their old name is taken, their backup or the record no longer
// holds the old text, or they cannot be written.
inline constexpr char kUndoNotRestored[] =
    "以上のファイルは元に戻せませんでした（元の名前が既に使われているか、バックアップや記録が変わっているか、書き込めないため）。";
// No run is recorded.
inline constexpr char kUndoNothing[] = "元に戻せる実行の記録がありません";
// The run asked for is not recorded; %s is its number.
inline constexpr char kUndoNoSuchRun[] = "実行 %s の記録はありません";
// The record of the run is damaged; %s is its number.
inline constexpr char kUndoDamaged[] =
    "実行 %s の記録は壊れているため（書き込みの途中で中断されたか、後から変更されました）、何も元に戻していません";

// Question asked before overwrite-and-delete.
inline constexpr char kConfirmWipe[] = "本当に消しますよ？";
// Caption of that question.
inline constexpr char kConfirmWipeCaption[] = "一括削除";
// Why the creation time cannot be chosen on this system (for the window's creation-time row).
inline constexpr char kCreationTimeUnsupported[] = "Linux ではファイルの作成日時を変更できません";

}  // namespace batch::msg
