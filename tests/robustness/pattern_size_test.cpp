// Patterns far longer than anyone types, as a pattern file or a long command-line argument can bring them:
// the engine compiles them or refuses them with ERegExpParser. Each compiles in a child process, so that a
// crash fails the case instead of ending the tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "regex/messages.h"
#include "regex/regex.h"
#include "tests/robustness/child_process.h"

namespace {

using namespace std::chrono_literals;

// Returns s repeated n times.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The parser descends once for every open group; without its depth limit deep nesting overflowed the stack
// (from about 15 000 levels in the sanitizer build), while one command-line argument may hold 131 072 bytes.
TEST(PatternSize, DeeplyNestedGroupsAreCompiledOrRefusedWithoutCrashing) {
  constexpr int kDepth = 200000;
  struct Case {
    const char* what;
    std::string pattern;
  };
  const Case cases[] = {
      {"groups never closed", std::string(kDepth, '(')},
      {"groups around one character", std::string(kDepth, '(') + "a" + std::string(kDepth, ')')},
      {"a character in every group", Repeat("(a", kDepth) + std::string(kDepth, ')')},
      {"closures in closures", std::string(kDepth, '(') + "a" + Repeat(")*", kDepth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const robustness::ChildResult r = robustness::RunInChild(
        [&]() -> std::string {
          regex::TAWKStr awk;
          try {
            awk.SetRegExp(c.pattern);
          } catch (const regex::ERegExpParser& e) {
            return e.what();
          }
          return "compiled";
        },
        120s);
    // A stack overflow ends the child by SIGSEGV, or with exit code 1 after the sanitizer's report.
    if (r.timed_out || !r.exited || r.exit_code != 0) {
      ADD_FAILURE() << "the compilation crashed or hung (signal " << r.signal << ", exit " << r.exit_code
                    << ")";
      continue;
    }
    EXPECT_TRUE(r.output == "compiled" || r.output == regex::kPatternTooComplex ||
                r.output == regex::kNeedRightParen)
        << r.output;
  }
}

}  // namespace
