// Throughput of ReplaceAll on a 16 MB code page 932 text (Japanese and ASCII lines, CR LF), and the
// compile time of a typical and of a pathological pattern.
//
// The text is generated at start-up by the shared corpus script into a fresh temporary folder, which
// is removed again; set ZORVAN_CORPUS_SCRIPT to use a script elsewhere. Throughput is reported as
// bytes_per_second of the original text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "regex/regex.h"

namespace {

// The generated text.
std::string& Corpus() {
  static std::string corpus;
  return corpus;
}

// Generates the corpus into a temporary folder and reads it; returns false on failure.
bool LoadCorpus() {
  const char* script = std::getenv("ZORVAN_CORPUS_SCRIPT");
  const std::string script_path = script != nullptr ? script : "/work/shared/bench/gen_corpus.py";
  std::string folder = (std::filesystem::temp_directory_path() / "zorvan-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return false;
  const std::string file = folder + "/corpus16.txt";
  const std::string command =
      "python3 '" + script_path + "' --size 16M --out '" + file + "' --eol crlf > /dev/null";
  const bool generated = std::system(command.c_str()) == 0;
  if (generated) {
    std::ifstream in(file, std::ios::binary);
    Corpus().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return generated && !Corpus().empty();
}

// Replaces every match of pattern in the corpus by "[&]".
void ReplaceAllOnCorpus(benchmark::State& state, const std::string& pattern) {
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetRegExp(pattern);
  int matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = Corpus();
    state.ResumeTiming();
    matches = awk.ReplaceAll("[&]", text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Corpus().size()));
  state.counters["matches"] = matches;
}

// Compiles pattern into a fresh component every iteration (the cache would hide the cost).
void Compile(benchmark::State& state, const std::string& pattern) {
  for (auto _ : state) {
    state.PauseTiming();
    auto awk = std::make_unique<regex::TAWKStr>();
    state.ResumeTiming();
    awk->SetRegExp(pattern);
    benchmark::DoNotOptimize(awk.get());
    state.PauseTiming();
    awk.reset();
    state.ResumeTiming();
  }
}

// (a|b)*a followed by groups written-out (a|b) groups: 2^(groups + 1) deterministic states.
std::string Pathological(int groups) {
  std::string pattern = "(a|b)*a";
  for (int i = 0; i < groups; ++i) pattern += "(a|b)";
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  if (!LoadCorpus()) {
    std::cerr << "could not generate the corpus\n";
    return 1;
  }
  // "置換" and "。" in code page 932.
  const std::string japanese_word = "\x92\x75\x8A\xB7";
  const std::string full_stop = "\x81\x42";
  benchmark::RegisterBenchmark("ReplaceAll/literal_ascii", ReplaceAllOnCorpus, std::string("error"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/literal_japanese", ReplaceAllOnCorpus, japanese_word)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/digits", ReplaceAllOnCorpus, std::string("[0-9]+"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/five_words", ReplaceAllOnCorpus,
                               std::string("error|server|backup|data|system"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/a_dotstar_z", ReplaceAllOnCorpus, std::string("a.*z"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/line_anchors", ReplaceAllOnCorpus, "^.*" + full_stop + "$")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "Compile/typical", Compile,
      std::string("[A-Za-z_][A-Za-z0-9_]*\\.(txt|csv|log)|") + japanese_word + "[0-9]+")
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Compile/pathological_12_groups", Compile, Pathological(12))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
