// Test-only helpers for the pattern compiler: compact dumps of parse trees and leaf lists, the
// outcome of a call that may raise a syntax error, and UTF-8 to code page 932 conversion so that
// tests can write Japanese patterns readably.
//
// Dump format: lit{a} for a one-code leaf, rng{a-z} for a wider one, cat{..}, alt{..} (union),
// star{..} (closure), empty{}, head{^} and tail{$} for the anchors with their codes, null for a
// missing operand. A code is
// shown as its ASCII character when printable and not one of "{}-`", else as 0x hex (0x8341).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "regex/re_char.h"
#include "regex/re_parse_tree.h"

namespace testsupport {

// Returns a code as the dumps show it.
std::string DumpCode(regex::TREChar code);
// Returns the subtree below node, shared nodes written out at every place they are used.
std::string DumpTree(const regex::TRENode* node);
// Returns the leaves in list order, separated by spaces: "b a c", "0xB-0xC 0x1-0x9". Takes the list,
// not the tree, so that this library needs nothing from the engine's library at link time.
std::string DumpLeaves(const regex::TRENodeList& leaves);
// Returns the UTF-8 text as code page 932 bytes; throws std::runtime_error when it cannot.
std::string Sjis(std::string_view utf8);

// Runs fn and describes how it ended: "no error", "<message> @<ErrorPos>" for an ERegExpParser, or
// "other: <message>" for any other exception.
template <typename Fn>
std::string SyntaxErrorOf(Fn&& fn) {
  try {
    fn();
  } catch (const regex::ERegExpParser& e) {
    return std::string(e.what()) + " @" + std::to_string(e.ErrorPos());
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "no error";
}

// Returns the text SyntaxErrorOf gives for message at pos.
inline std::string SyntaxError(std::string_view message, int pos) {
  return std::string(message) + " @" + std::to_string(pos);
}

}  // namespace testsupport
