#!/usr/bin/env bash
# Makes the Windows release of zorvan-batch: build/release-windows/zorvan-batch-VERSION-win64.zip with
# zorvan-batch.exe (statically linked, needs no DLL) and a short Japanese/English readme.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
version="$(sed -n 's/^set(ZORVAN_VERSION "\(.*\)")$/\1/p' CMakeLists.txt)"
out=build/release-windows
stage="$out/zorvan-batch-$version-win64"
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage"
cp build/windows/cli/zorvan-batch.exe "$stage/"
# The readme has CR LF line ends and a UTF-8 byte-order mark, so that Notepad shows it right.
{
  printf '\xEF\xBB\xBF'
  sed 's/$/\r/' <<TEXT
Zorvan zorvan-batch $version (Windows 64 ビット版 / 64-bit Windows)

■ 日本語
zorvan-batch.exe は、多数のファイルにまとめて文字列置換（シフトJIS）、連番の名前付け、
タイムスタンプの設定（作成日時を含む）、上書き削除を行うコマンドライン版です。
インストールは不要です。コマンドプロンプトから実行してください。

  zorvan-batch --help
  zorvan-batch replace --regex "表(示)?" "[&]" C:\\データ\\メモ.txt
  zorvan-batch touch --created "2024-03-01 12:34:56" C:\\データ

ファイル名やフォルダー名はどの文字でもかまいません。検索・置換文字列はシフトJIS
（コードページ 932）で表せる文字に限ります。置換したファイルは CR LF の改行で保存され、
既定では「ファイル名.bak」にバックアップが作られます。

■ English
zorvan-batch.exe is the command-line edition: it replaces Shift-JIS text, renames with
numbers, sets time stamps (creation time included) and overwrites and deletes many files
at once. Nothing to install; run it from a command prompt (see the examples above and
zorvan-batch --help). File names may use any characters; search and replacement texts
must be representable in code page 932. Replaced files are saved with CR LF line ends,
with a backup NAME.bak by default.
TEXT
} > "$stage/README.txt"
(cd "$out" && zip -qr "$(basename "$stage").zip" "$(basename "$stage")")
echo "$stage.zip"
