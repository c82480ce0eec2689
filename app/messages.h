// The texts that the window itself shows, and what the program prints for --help and --version. The
// input-check messages, the summaries and the question before overwrite-and-delete come from
// batch/messages.h; the captions of the controls stand with the layout in main_window.cpp.
#pragma once

namespace app::msg {

// The application title: the window's caption and the caption of every message box but one.
inline constexpr char kAppTitle[] = "Zorvan";

// What `zorvan --help` prints.
inline constexpr char kProgramHelp[] =
    "使い方: zorvan [FILE|FOLDER]...\n"
    "ファイルのリストに文字列置換、連番/拡張子、タイムスタンプ、完全削除を一括で行うウィンドウを開きます。\n"
    "\n"
    "引数のファイルとフォルダはリストに登録します。フォルダはドロップした時と同じく 100 "
    "階層まで検索します。\n"
    "すでに起動している時は、ウィンドウを開かずに終了します（引数は登録されません）。\n"
    "\n"
    "  --help     この説明を表示する\n"
    "  --version  バージョンを表示する\n"
    "\n"
    "--help と --version は、ほかに引数がない時だけオプションになります。\n"
    "ウィンドウを使わずに処理するには zorvan-batch を使います。\n";

// What `zorvan --version` prints before the version.
inline constexpr char kVersionPrefix[] = "zorvan ";

}  // namespace app::msg
