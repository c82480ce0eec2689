// The texts that zorvan-batch itself shows: help pages, usage errors, the confirmation and the progress line.
//
// The summaries of the operations and the engine's error messages are not here; they come from batch/ and
// regex/ unchanged. Texts with %s are filled in by cli::Format, which replaces each %s in turn.
#pragma once

namespace cli::msg {

// The program's help page (`zorvan-batch --help`).
inline constexpr char kProgramHelp[] =
    "使い方: zorvan-batch COMMAND [OPTION]... [--] ARGUMENT...\n"
    "リストに集めたファイルに一括処理を行います。処理の内容とメッセージはウィンドウ版と同じです。\n"
    "\n"
    "コマンド:\n"
    "  replace   ファイル内の文字列を置換する（文字列置換）\n"
    "  rename    ファイル名を連番にし、拡張子を変える（連番/拡張子）\n"
    "  touch     タイムスタンプを設定する（タイムスタンプ）\n"
    "  wipe      ファイルを上書きしてから削除する（危険な機能）\n"
    "  find      置換で置き換えられる箇所を表示する（ファイルは変更しません）\n"
    "  undo      replace、rename、touch の実行を元に戻す\n"
    "\n"
    "PATH はファイルかフォルダです。フォルダはドロップした時と同じく 100 階層まで検索し、\n"
    "--ext EXT があればその拡張子のファイルだけを登録します。同じパスは一度だけ登録します。\n"
    "--ext は何度でも、txt,md のようにコンマで区切っても指定でき、--exclude GLOB で名前が GLOB に\n"
    "合うファイルとフォルダを除けます。存在しない PATH は表示します。\n"
    "検索文字列と置換文字列は端末の文字コード（UTF-8）から Shift-JIS に変換して使います。\n"
    "\n"
    "オプションはコマンドの後、最初の引数より前に書きます。最初の引数（検索文字列やパス）より後の\n"
    "「-」で始まる引数は、オプションではなく引数として扱います。「-」で始まる引数を最初に書く時は\n"
    "その前に -- を置くか、パスなら ./-name のように書いてください。\n"
    "\n"
    "replace、rename、touch、wipe、undo は、終了のメッセージの後に集計を一行表示します:\n"
    "  集計: 書き込み W ファイル、変更 C ファイル、置換 N 箇所、対象外 P ファイル、失敗 F ファイル\n"
    "W は書き込んだ（名前を変えた、日時を設定した、上書きした、元に戻した）ファイル、C はそのうち内容、\n"
    "名前、日時を変えたファイル、P は意図して残したファイル（NUL文字を含む、シフトJISでない、一致がない\n"
    "などで、失敗ではないもの）、F は処理できなかったファイルの数です。三つ目は置換の数のほか、\n"
    "rename では「名前の変更 N ファイル」、touch では「日時の設定 N 件」（ファイル数 × 日時の数）、\n"
    "wipe では「削除 N ファイル」、undo では「復元 N ファイル」です。--dry-run の時は「集計（--dry-run:\n"
    "実行した場合）:」で始まり、実行した場合の数を表示します。\n"
    "\n"
    "終了ステータス:\n"
    "  0  すべてのファイルを処理しました（replace と find では、NUL文字を含むファイルと\n"
    "     シフトJISでないテキスト（UTF-8、UTF-16）のファイルは変更せずに名前を表示し、失敗とはしません）\n"
    "  1  処理できなかったファイルがあるか、存在しない PATH があったか、\n"
    "     途中のエラーで処理が終わりました\n"
    "  2  処理の前にエラーが見つかったか、中止しました（何も変更していません）\n"
    "\n"
    "各コマンドの説明: zorvan-batch COMMAND --help\n"
    "バージョンの表示: zorvan-batch --version\n";

// What `zorvan-batch --version` prints; %s is the version.
inline constexpr char kVersion[] = "zorvan-batch %s";

// The help page of `replace`.
inline constexpr char kReplaceHelp[] =
    "使い方: zorvan-batch replace [OPTION]... SEARCH REPLACEMENT PATH...\n"
    "ファイル内の SEARCH をすべて REPLACEMENT に置き換えます。ファイルは行ごとに読み込み、\n"
    "改行を CR LF にして書き戻します。\n"
    "\n"
    "  --regex                 SEARCH を正規表現、REPLACEMENT を置換テンプレートとして使う\n"
    "                          （& は一致した文字列、\\& は &、\\n は改行）\n"
    "  --fuzzy                 全角/半角、ひらがな/カタカナ、濁点の違いを区別しない（--regex なしでは\n"
    "                          SEARCH と REPLACEMENT を文字どおりに使う）\n"
    "  --groups                REPLACEMENT の \\0～\\9 をマッチ全体と括弧 1～9 の部分にする\n"
    "                          （--regex と共に。指定しないと \\1 は文字コード 1）\n"
    "  --backup EXT            置換前のファイルを「ファイル名.EXT」にコピーする（既定は bak）\n"
    "  --no-backup             バックアップファイルを作成しない\n"
    "  --ext EXT               拡張子が EXT のファイルだけを登録する（何度でも指定でき、txt,md のように\n"
    "                          コンマで区切ってもよい。先頭の . はあってもなくてもよい）\n"
    "  --exclude GLOB          名前が GLOB（* と ?）に合うファイルとフォルダを除く（何度でも指定できる）\n"
    "  --include-backups       フォルダの中のバックアップファイル（名前が .EXT で終わるもの）も登録する\n"
    "  --changed-only          一致する箇所があったファイルだけを書き込み、バックアップを作る\n"
    "                          （ほかのファイルは改行も日時も変えない）\n"
    "  --encoding sjis|auto    auto: UTF-8 のファイルもシフトJISに変換して置換し、UTF-8 で書き戻す\n"
    "                          （既定は sjis）\n"
    "  --dry-run               何も書き込まず、書き込むファイルごとに「パス TAB 置換数 TAB 変化」を表示する\n"
    "  --diff                  書き込むファイルごとに変更の差分（unified 形式）を表示する。--dry-run と共に\n"
    "                          使うと書き込む前に確認でき、--dry-run なしでは書き込むたびにその差分を表示する\n"
    "  --color WHEN            差分の色付けを auto（端末の時だけ、既定）、always、never から選ぶ（--diff と共に。\n"
    "                          環境変数 NO_COLOR が空でなければ auto でも色を付けない）\n"
    "  --pattern-file FILE     SEARCH の代わりに FILE の内容をそのまま（バイト列として）使う\n"
    "  --replacement-file FILE REPLACEMENT の代わりに FILE の内容をそのまま使う\n"
    "  -0, --null              --dry-run の行を改行ではなく NUL 文字で終え、パスをそのまま表示する\n"
    "  --help                  この説明を表示する\n"
    "\n"
    "--pattern-file を使う時は SEARCH を、--replacement-file を使う時は REPLACEMENT を省きます。\n"
    "NUL文字（0x00）を含むファイルは --pattern-file にも --replacement-file にも使えません。\n"
    "\n"
    "--dry-run の「変化」は、replaced（置換がある）、line-ends（置換はないが改行が CR LF に変わるか\n"
    "最後に CR LF が付く）、same（内容は変わらないが書き直し、日時が変わる）のいずれかです。\n"
    "--changed-only の時は置換のあるファイルだけを表示します。\n"
    "\n"
    "--diff の差分は、「--- パス」「+++ パス」の後に、置換で変わる行と前後 3 行ずつを\n"
    "「@@ -元の行,行数 +新しい行,行数 @@」に続けて表示します（行の前に空白は変わらない行、- は元の行、\n"
    "+ は新しい行）。行番号は置換と同じく CR LF、CR、LF のどれでも 1 行と数えます。行の内容は Shift-JIS から\n"
    "変換して表示し、文字にならないバイトと制御文字は \\xHH と表示します。改行だけが変わるファイルは\n"
    "各行を変更とせず、「\\ 行末を CR LF にそろえます（LF で終わる行 N、…）」の一行で表します。\n"
    "内容が変わらないファイルは表示しません。差分はファイルを処理する順（リストの最後から）に表示します。\n"
    "\n"
    "置換終了の後の集計（zorvan-batch --help を参照）の「変更」は、置換があったか改行が変わる\n"
    "（same でない）ファイルの数、「対象外」は残したファイルと --changed-only で一致のなかったファイルの数です。\n"
    "\n"
    "フォルダの中の「.bak」（--backup EXT の時は「.EXT」）で終わる名前のファイルは、前の置換の\n"
    "バックアップとみなして登録しません（--no-backup の時も同じ）。PATH に直接書いたファイルは登録します。\n"
    "\n"
    "NUL文字を含むファイルと、シフトJISでないテキストのファイル（UTF-8 か UTF-16 のバイト順マークで\n"
    "始まるもの、または非 ASCII 文字を含み全体が正しい UTF-8 であるもの）は変更せず、バックアップも\n"
    "作らずに、置換終了の後に名前を表示します。--encoding auto の時、UTF-8 のファイル（バイト順マークは\n"
    "残す）は、すべての文字がシフトJISに変換でき、元のとおりに戻せる時だけ置換します。\n"
    "これらの残したファイルは失敗に数えません。\n"
    "\n"
    "終了ステータス: 0 すべてのファイルを処理したか、上のとおり意図して残した。1 開けないか書き込めない\n"
    "ファイルがあった、または存在しない PATH があった（ほかの PATH は処理する）。2 何も変更していない。\n"
    "\n"
    "置換したファイルの元の内容（バックアップを作った時はその場所）を記録するので、\n"
    "zorvan-batch undo で元に戻せます（--dry-run は記録しません）。\n";

// The help page of `rename`.
inline constexpr char kRenameHelp[] =
    "使い方: zorvan-batch rename [OPTION]... PATH...\n"
    "ファイルを同じフォルダの中で新しい名前にコピーし、元のファイルを削除します。\n"
    "\n"
    "  --prefix TEXT    ファイル名を TEXT と番号にする（番号は 3 桁、最初のファイルが 000）\n"
    "  --new-ext EXT    拡張子を EXT にする\n"
    "  --ext EXT        拡張子が EXT のファイルだけを登録する（何度でも、コンマ区切りでも指定できる）\n"
    "  --exclude GLOB   名前が GLOB（* と ?）に合うファイルとフォルダを除く（何度でも指定できる）\n"
    "  --start N        最初のファイルの番号を N にする（既定は 0）\n"
    "  --digits W       番号を W 桁にする（auto: ファイル数に合わせて広げる）。\n"
    "                   W 桁を超える番号も切り詰めない\n"
    "  --order ORDER    番号を付ける順: list（登録順、既定）、natural（IMG_2 を IMG_10 より前に）、\n"
    "                   name（パスの文字順）、mtime（最終更新日時の古い順）\n"
    "  --keep-times     新しいファイルに元のファイルの最終更新日時と最終アクセス日時を付ける\n"
    "  --dry-run        何も変更せず、元の名前と新しい名前を一行ずつ表示する\n"
    "  --help           この説明を表示する\n"
    "\n"
    "--prefix と --new-ext の少なくとも一方が必要です。\n"
    "--digits を指定しないときは番号の下 3 桁だけを使うため、1000 番目から番号が重なります。\n"
    "新しい名前が既にあるファイルや他のファイルと重なる名前が一つでもあれば、\n"
    "何も変更せずにそれらをすべて表示し、終了ステータスは 2 になります。\n"
    "\n"
    "元の名前を記録するので、zorvan-batch undo で元に戻せます（--dry-run は記録しません）。\n";

// The help page of `touch`.
inline constexpr char kTouchHelp[] =
    "使い方: zorvan-batch touch [OPTION]... PATH...\n"
    "ファイルのタイムスタンプを設定します。指定しなかった日時は変わりません。\n"
    "\n"
    "  --created TIME   作成日を設定する\n"
    "  --modified TIME  最終更新日を設定する\n"
    "  --accessed TIME  最終アクセス日を設定する\n"
    "  --ext EXT        拡張子が EXT のファイルだけを登録する（何度でも、コンマ区切りでも指定できる）\n"
    "  --exclude GLOB   名前が GLOB（* と ?）に合うファイルとフォルダを除く（何度でも指定できる）\n"
    "  --help           この説明を表示する\n"
    "\n"
    "TIME はローカル時刻で「YYYY-MM-DD HH:MM:SS」と書きます（例: \"2024-03-01 12:34:56\"）。\n"
    "少なくとも一つの日時が必要です。\n"
    "\n"
    "元の日時を記録するので、zorvan-batch undo で元に戻せます。\n";

// The help page of `wipe`.
inline constexpr char kWipeHelp[] =
    "使い方: zorvan-batch wipe [OPTION]... PATH...\n"
    "ファイルを適当なデータで上書きしてから削除します。\n"
    "これで削除したファイルは復旧不可能になります。ご利用は計画的に。\n"
    "ファイルの内容は記録しないため、zorvan-batch undo でも元に戻せません。\n"
    "\n"
    "  --yes            確認せずに削除する（端末から実行しない時は必須）\n"
    "  --ext EXT        拡張子が EXT のファイルだけを登録する（何度でも、コンマ区切りでも指定できる）\n"
    "  --exclude GLOB   名前が GLOB（* と ?）に合うファイルとフォルダを除く（何度でも指定できる）\n"
    "  --help           この説明を表示する\n"
    "\n"
    "端末から実行すると削除の前に確認します。y と答えた時だけ削除します。\n"
    "\n"
    "オプションは PATH より前に書きます。PATH の後の「--yes」などはファイル名として扱うので、* で選んだ\n"
    "ファイルに --yes という名前のものがあっても確認は省かれません。「-」で始まる名前のファイルは、\n"
    "zorvan-batch wipe -- --yes のように -- の後に書くか、./--yes のように書いてください。\n";

// The help page of `find`.
inline constexpr char kFindHelp[] =
    "使い方: zorvan-batch find [OPTION]... PATTERN PATH...\n"
    "replace で置き換えられる箇所を含む行を「パス:行:桁:行の内容」の形で表示します。ファイルは変更しません。\n"
    "行と桁は 1 から数え、桁は文字単位です（全角文字も 1 文字）。行末は置換と同じく CR LF、CR、LF のどれでも\n"
    "1 つと数えます。行の内容は Shift-JIS から変換して表示し、文字にならないバイトと制御文字は \\xHH と\n"
    "表示します。端末では一致した箇所を色付きで表示します。\n"
    "\n"
    "  --regex              PATTERN を正規表現として使う\n"
    "  --fuzzy              全角/半角、ひらがな/カタカナ、濁点の違いを区別しない（--regex なしでは\n"
    "                       PATTERN を文字どおりに使う）\n"
    "  --color WHEN         色付けを auto（端末の時だけ、既定）、always、never から選ぶ。\n"
    "                       環境変数 NO_COLOR が空でなければ auto でも色を付けない\n"
    "  --offsets            一致 1 つごとに「パス TAB 開始 TAB 終了」を表示する。位置はバイト単位で、\n"
    "                       終了の位置は含まず、置換と同じく各行を CR LF でつないだテキストの中の位置\n"
    "  --raw                位置を、ディスク上のファイルのバイト列の中の位置で表示する（--offsets と共に）\n"
    "  --groups             マッチの後に括弧 1、2… の開始と終了の位置も表示する（--regex、--offsets と共に、\n"
    "                       参加しなかった括弧は - ）\n"
    "  --count              ファイルごとに「パス TAB 一致数」を表示する\n"
    "  -l, --files-with-matches\n"
    "                       一致のあるファイルのパスだけを表示する\n"
    "  --line-sep crlf|lf   正規表現で行末とする文字（既定は crlf）\n"
    "  --ext EXT            拡張子が EXT のファイルだけを登録する（何度でも指定でき、txt,md のように\n"
    "                       コンマで区切ってもよい。先頭の . はあってもなくてもよい）\n"
    "  --exclude GLOB       名前が GLOB（* と ?）に合うファイルとフォルダを除く（何度でも指定できる）\n"
    "  --include-backups    フォルダの中のバックアップファイル（名前が .bak で終わるもの）も登録する\n"
    "  --encoding sjis|auto auto: UTF-8 のファイルも replace --encoding auto と同じくシフトJISに変換して\n"
    "                       検索し、位置はそのファイル自身（UTF-8）のバイトで表示する（既定は sjis）\n"
    "  --pattern-file FILE  PATTERN の代わりに FILE の内容をそのまま（バイト列として）使う\n"
    "  -0, --null           パスをそのまま表示し、その後を NUL 文字にする（行の表示ではパスの後の : の代わり、\n"
    "                       --offsets、--count、-l では各行の終わりの改行の代わり）\n"
    "  --help               この説明を表示する\n"
    "\n"
    "制御文字（改行、TAB など）を含むパスと \" で始まるパスは、\" で囲み、制御文字を \\n、\\t、\\r、\\xHH、\n"
    "\" と \\ を \\\" と \\\\ と書いて表示します（-0 の時はそのまま）。\n"
    "\n"
    "replace と同じく、フォルダの中の「.bak」で終わる名前のファイルは前の置換のバックアップとみなして\n"
    "登録しません。PATH に直接書いたファイルは登録します。\n"
    "\n"
    "NUL文字を含むファイルとシフトJISでないテキストのファイルは、replace が変更しないのと同じく\n"
    "検索せずに標準エラー出力に名前を表示します（失敗とはしません）。--encoding auto の時、UTF-8 の\n"
    "ファイルは、すべての文字がシフトJISに変換でき、元のとおりに戻せる時だけ検索します。\n"
    "\n"
    "終了ステータス: 0 すべてのファイルを検索したか、上のとおり意図して除いた。1 読み込めなかった\n"
    "ファイルがあった、または存在しない PATH があった（ほかの PATH は検索する）。2 何も検索していない。\n";

// The help page of `undo`.
inline constexpr char kUndoHelp[] =
    "使い方: zorvan-batch undo [RUN]\n"
    "       zorvan-batch undo --list\n"
    "replace、rename、touch の実行（ウィンドウでの実行も）を元に戻します。RUN を省くと最後の実行を、\n"
    "RUN を指定するとその番号の実行を元に戻します。\n"
    "\n"
    "  --list   記録してある実行を、新しい順に番号、日時、操作、ファイル数で表示する\n"
    "  --help   この説明を表示する\n"
    "\n"
    "置換したファイルは元の内容に（バックアップを作った時は、そのバックアップがまだ元の内容の\n"
    "場合だけ、そこから）、名前を変えたファイルは元の名前に、日時を設定したファイルは元の日時に戻します。\n"
    "その実行の後に変更されたファイル（大きさ、最終更新日時、内容のどれかが違うもの）は戻さずに\n"
    "名前を表示し、残りのファイルを戻します。その時の終了ステータスは 1 です。\n"
    "取消終了の後の集計では、そうして戻さなかったファイルを「対象外」に数えます。\n"
    "元に戻すことも一つの実行として記録されるので、もう一度 undo を実行すればやり直せます。\n"
    "\n"
    "記録は最近の 20 回分、合わせて 256 MiB までを残し、超えた分は古いものから消します。\n"
    "元の内容が 256 MiB を超える実行は記録しません。wipe は記録せず、元に戻せません。\n"
    "記録はユーザーの状態フォルダ（$XDG_STATE_HOME/zorvan/undo、既定は ~/.local/state/zorvan/undo）に\n"
    "本人だけが読み書きできるように置きます。壊れた記録は使わず、何も変更しません。\n";

// The heading of `undo --list`.
inline constexpr char kUndoListHeading[] = "番号  日時                 操作     ファイル数";
// What `undo --list` shows for a damaged record.
inline constexpr char kUndoListDamaged[] = "（記録が壊れています）";
// RUN is not a run number; %s is the text.
inline constexpr char kBadRun[] = "RUN には実行の番号を指定してください: %s";
// More operands than the command takes; %s is the first one too many.
inline constexpr char kUnexpectedArgument[] = "余分な引数があります: %s";
// The run changed more old text than the undo store keeps.
inline constexpr char kUndoTooLarge[] =
    "警告: 元の内容が 256 MiB を超えるため、この実行は記録しませんでした（undo で元に戻せません）";
// The undo store could not be written.
inline constexpr char kUndoNotKept[] =
    "警告: 状態フォルダに記録を書けなかったため、この実行は undo で元に戻せません";

// The line that follows every usage error.
inline constexpr char kSeeHelp[] = "使い方は zorvan-batch --help で表示できます。";
// No command was given.
inline constexpr char kNoCommand[] = "コマンドが指定されていません";
// The first argument names no command; %s is that argument.
inline constexpr char kUnknownCommand[] = "不明なコマンドです: %s";
// An option that the command does not know; %s is the option.
inline constexpr char kUnknownOption[] = "不明なオプションです: %s";
// An option that needs a value came last; %s is the option.
inline constexpr char kMissingValue[] = "オプション %s には値が必要です";
// A flag was given a value with "="; %s is the option.
inline constexpr char kUnexpectedValue[] = "オプション %s には値を指定できません";
// An option with a value was given twice; %s is the option.
inline constexpr char kRepeatedOption[] = "オプション %s が二度指定されています";
// Two options that exclude each other; the two %s are the options.
inline constexpr char kConflictingOptions[] = "%s と %s は同時に指定できません";
// An option that only works together with another; the two %s are the options.
inline constexpr char kNeedsOption[] = "%s は %s と一緒に指定してください";
// Fewer arguments than the command needs; %s is the missing one (SEARCH, PATH, ...).
inline constexpr char kMissingArgument[] = "%s が指定されていません";
// --color was given a value other than auto, always and never; %s is the value.
inline constexpr char kBadColorOption[] = "--color には auto、always、never のいずれかを指定してください: %s";
// The value of --line-sep is neither crlf nor lf; %s is the value.
inline constexpr char kBadLineSeparator[] = "--line-sep には crlf か lf を指定してください: %s";
// A TIME that is not a valid local time written YYYY-MM-DD HH:MM:SS; %s is the text.
inline constexpr char kBadTime[] = "日時は「YYYY-MM-DD HH:MM:SS」の形で指定してください: %s";
// The value of --start is not a whole number of at most 18 digits; %s is the value.
inline constexpr char kBadStart[] = "--start には 0 以上の整数（18 桁まで）を指定してください: %s";
// The value of --digits is neither auto nor a width from 1 to 99; %s is the value.
inline constexpr char kBadDigits[] = "--digits には 1 から 99 までの整数か auto を指定してください: %s";
// The value of --order is none of the known orders; %s is the value.
inline constexpr char kBadOrder[] = "--order には list、natural、name、mtime のいずれかを指定してください: %s";
// After the "OLD -> NEW" lines of every rename whose new name is taken.
inline constexpr char kRenameClashes[] =
    "以上のファイルは新しい名前が既にあるか他のファイルの新しい名前と重なるため、"
    "どのファイルの名前も変えていません。";
// A pattern escape that other tools read as a class or an anchor; the %s are the escape, what it matches
// here and what to write instead.
inline constexpr char kPatternEscapeWarning[] = "警告: パターンの %s はここでは %s を表します。%s";
// A template escape \0 to \9 without --groups; %s is the escape.
inline constexpr char kTemplateDigitWarning[] =
    "警告: 置換文字列の %s は制御文字（８進数の文字コード）を書き込みます。"
    "括弧の部分を参照するには --groups を指定してください。";
// A pattern with "(?"; %s is its position (bytes, from 1).
inline constexpr char kInlineFlags[] =
    "(?i) のようなフラグや (? で始まる括弧には対応していません（%s バイト目）。";
// wipe without a terminal to ask on and without --yes.
inline constexpr char kWipeNeedsYes[] =
    "端末から実行していないため確認できません。削除するには --yes を指定してください";
// The wipe was not confirmed.
inline constexpr char kWipeCancelled[] = "削除を中止しました。";

// A --pattern-file or --replacement-file holds a zero byte; %s is the file.
inline constexpr char kZeroByteInTextFile[] =
    "ファイル %s はNUL文字（0x00）を含むため、検索文字列や置換文字列として使えません";

// A link found in a folder leads to a file outside every folder given, and was not listed; %s is the link.
inline constexpr char kLinkLeadsOutside[] =
    "リンク %s は指定したフォルダの外のファイルを指すため、登録しませんでした";

// A PATH operand names neither a file nor a folder; %s is the path as given.
inline constexpr char kPathNotFound[] = "ファイルまたはフォルダ %s が見つかりません";
// The value of --encoding is neither sjis nor auto; %s is the value.
inline constexpr char kBadEncoding[] = "--encoding には sjis か auto を指定してください: %s";

// find passes over a file that the replacement would leave as it is; %s is the path.
inline constexpr char kFindZeroByte[] = "ファイル %s はNUL文字（0x00）を含むため、置換の対象になりません";
// find passes over a UTF-8 or UTF-16 text that the replacement would leave as it is; %s is the path.
inline constexpr char kFindNotShiftJis[] =
    "ファイル %s はシフトJISではなくUTF-8またはUTF-16のテキストのため、置換の対象になりません";
// find --encoding auto passes over a UTF-8 text that does not go to code page 932 and back exactly; %s is
// the path.
inline constexpr char kFindNotCp932[] =
    "ファイル %s はUTF-8のテキストで、シフトJIS（コードページ 932）で表せない文字を含むため、置換の対象になりません";

// What follows the wipe question (the window's own question) on the terminal.
inline constexpr char kWipeAnswerHint[] = " [y/N] ";

// Memory ran out during the run (or before it).
inline constexpr char kOutOfMemory[] = "メモリが不足したため、処理を続けられません";

// replace --diff's note on a file whose line ends the rewrite changes; %s lists the changes (the texts below,
// joined with "、").
inline constexpr char kDiffLineEnds[] = "\\ 行末を CR LF にそろえます（%s）";
// Lines that end with a lone LF, and with a lone CR; %s is their number.
inline constexpr char kDiffLfLines[] = "LF で終わる行 %s";
inline constexpr char kDiffCrLines[] = "CR で終わる行 %s";
// The last line has no line end.
inline constexpr char kDiffLastLineEnd[] = "最後の行に CR LF を付ける";

// What begins the line of figures after a summary, and what begins it after a dry run's.
inline constexpr char kFigures[] = "集計: ";
inline constexpr char kFiguresDryRun[] = "集計（--dry-run: 実行した場合）: ";
// The figures; the %s are files written, files changed, what the operation did (one of the five texts
// below), files passed over and files failed.
inline constexpr char kFiguresLine[] =
    "書き込み %s ファイル、変更 %s ファイル、%s、対象外 %s ファイル、失敗 %s ファイル";
// What each operation did; %s is the number.
inline constexpr char kFiguresReplaced[] = "置換 %s 箇所";
inline constexpr char kFiguresRenamed[] = "名前の変更 %s ファイル";
inline constexpr char kFiguresTimesSet[] = "日時の設定 %s 件";
inline constexpr char kFiguresWiped[] = "削除 %s ファイル";
inline constexpr char kFiguresRestored[] = "復元 %s ファイル";

// The progress line; the %s are files done, total and the current file.
inline constexpr char kProgress[] = "処理中 %s/%s %s";

}  // namespace cli::msg
