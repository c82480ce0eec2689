// reference_replace: the text replacement of one file as zorvan-batch makes it, with the search chosen on
// the command line, writing the result to another file; bench/compare.sh checks zorvan-batch's output
// against it.
//
//   reference_replace reference|walks|fast PATTERN TEMPLATE IN OUT
//
// PATTERN and TEMPLATE are code page 932 bytes. "reference" is the match core's straightforward search
// over the complete automaton; when that automaton is beyond its budget the same search runs over the
// states built on demand ("walks"), and the program says so on standard error. Exit status 0 on success.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "batch/line_text.h"
#include "regex/messages.h"
#include "regex/regex.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: reference_replace reference|walks|fast PATTERN TEMPLATE IN OUT\n";
    return 2;
  }
  const std::string method = argv[1];
  std::ifstream in(argv[4], std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetRegExp(argv[2]);
  awk.SetMatchMethod(method == "fast"    ? regex::mm_Fast
                     : method == "walks" ? regex::mm_Walks
                                         : regex::mm_Reference);
  std::string text = batch::JoinCrLf(stored);
  try {
    awk.ReplaceAll(argv[3], text);
  } catch (const regex::ERegExpParser& e) {
    if (std::string(e.what()) != regex::kPatternTooComplex || method != "reference") throw;
    std::cerr
        << "reference_replace: the complete automaton is too large; searching over states built on demand\n";
    awk.SetMatchMethod(regex::mm_Walks);
    awk.ReplaceAll(argv[3], text);
  }
  std::ofstream out(argv[5], std::ios::binary);
  const std::string joined = batch::JoinCrLf(text);
  out.write(joined.data(), static_cast<std::streamsize>(joined.size()));
  return out ? 0 : 1;
}
