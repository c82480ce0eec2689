// The RE2 peer of bench/compare.sh: the same job as zorvan-batch replace --regex on one file, done with
// RE2 in longest-match mode over bytes: lines joined with CR LF, every match replaced, lines joined again,
// written back through a file beside it. Built by compare.sh when libre2-dev is installed; not part of the
// CMake build.
//
//   re2_job PATTERN TEMPLATE FILE        (TEMPLATE in RE2's rewrite syntax, e.g. "[\0]")
#include <re2/re2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

// Returns the lines of text joined with CR LF after each (CR LF, lone CR and lone LF end a line).
static std::string JoinCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string::npos) {
      out.append(text, pos, std::string::npos);
      out += "\r\n";
      break;
    }
    out.append(text, pos, brk - pos);
    out += "\r\n";
    pos = brk + 1;
    if (text[brk] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: re2_job PATTERN TEMPLATE FILE\n";
    return 2;
  }
  RE2::Options options;
  options.set_longest_match(true);
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_max_mem(int64_t{1} << 30);
  const RE2 re(argv[1], options);
  if (!re.ok()) return 2;
  std::ifstream in(argv[3], std::ios::binary);
  std::string text =
      JoinCrLf(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  RE2::GlobalReplace(&text, re, argv[2]);
  text = JoinCrLf(text);
  const std::string temp = std::string(argv[3]) + ".re2tmp";
  std::ofstream out(temp, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return out && std::rename(temp.c_str(), argv[3]) == 0 ? 0 : 1;
}
