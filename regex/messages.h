// Every text that the regular-expression engine shows to the user, in one place.
//
// The texts are UTF-8 and reach the user unchanged as the what() of the engine's exceptions.
#pragma once

namespace regex {

// A lead byte is the last byte of a pattern.
inline constexpr char kBadDoubleByte[] = "不正な２バイト文字コードです。";
// A pattern ends with a backslash.
inline constexpr char kCharAfterBackslash[] = "\"\\\"の次には文字が必要です。";
// "\x" is not followed by a hexadecimal digit.
inline constexpr char kBadHexCode[] = "不正な１６進数コード表記です。";
// An octal escape has no digit or exceeds 0xFFFF.
inline constexpr char kBadOctCode[] = "不正な８進数コード表記です。";
// A bracket expression is not closed.
inline constexpr char kNeedRightBracket[] = "右ブラケット\"]\"が必要です";
// A range inside brackets ends below its start.
inline constexpr char kBadCharRange[] = "不正なキャラクタ範囲です";
// A complete expression is followed by more tokens.
inline constexpr char kExtraChars[] = "正規表現に余分な文字があります";
// A group opened by "(" is not closed.
inline constexpr char kNeedRightParen[] = "右(閉じ)括弧が必要です";
// A token that cannot begin an operand.
inline constexpr char kNeedCharOrLeftParen[] = "普通の文字、または左括弧\"(\"が必要です";
// An empty bracket expression.
inline constexpr char kBadCharClass[] = "不正なキャラクタクラス指定です。";
// Internal check of the parse tree: a union without both operands.
inline constexpr char kParseTreeFatal[] = "TREParseTree : 致命的エラー";

// A template refers to a group that the pattern does not have.
inline constexpr char kNoSuchGroup[] = "置換文字列が、正規表現にない括弧（グループ）を参照しています。";

// Compiling a pattern would need more automaton states or memory than the engine allows.
inline constexpr char kPatternTooComplex[] = "正規表現が複雑すぎます。";
// Internal check of the NFA construction: a parse-tree node of an unknown kind.
inline constexpr char kNfaCannotHappen[] = "This cannot happen in TRE_NFA.GenerateStateList";

}  // namespace regex
