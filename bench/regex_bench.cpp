// Throughput of ReplaceAll (and of counting alone, as find --count does) on a 16 MB code page 932 text
// (Japanese and ASCII lines, CR LF), on 10 MB of letters without a line end (a.*z, which has no match
// there, against a literal), on runs of a and b for the pathological (a|b)*a(a|b)..., and the compile
// time of a typical and of a pathological pattern.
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
#include <random>
#include <string>
#include <utility>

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

// Replaces every match of pattern in the corpus by templ, with group references on or off: the cost of
// resolving the groups inside each match against the same job without them.
void ReplaceWithGroupsOnCorpus(benchmark::State& state, const std::string& pattern, const std::string& templ,
                               bool groups) {
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetUseGroups(groups);
  awk.SetRegExp(pattern);
  int matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = Corpus();
    state.ResumeTiming();
    matches = awk.ReplaceAll(templ, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Corpus().size()));
  state.counters["matches"] = matches;
}

// Replaces every match of pattern in the corpus by "[&]", passing the new text on in pieces that are
// dropped: the cost of making it without holding it whole.
void ReplaceAllToOnCorpus(benchmark::State& state, const std::string& pattern) {
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetRegExp(pattern);
  std::size_t made = 0;
  for (auto _ : state) {
    made = 0;
    awk.ReplaceAllTo("[&]", Corpus(), [&made](std::string_view piece) { made += piece.size(); });
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Corpus().size()));
  state.counters["bytes_made"] = static_cast<double>(made);
}

// Counts the matches of pattern in the corpus, as find --count does: the search alone, nothing made.
void CountOnCorpus(benchmark::State& state, const std::string& pattern) {
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetRegExp(pattern);
  int matches = 0;
  for (auto _ : state) {
    matches = awk.ForEachMatch(Corpus(), [](std::size_t, std::size_t) {});
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Corpus().size()));
  state.counters["matches"] = matches;
}

// 10 MB of the letters a to y: no z, no line end.
const std::string& Letters() {
  static const std::string letters = [] {
    std::mt19937 rng(932);
    std::string text(std::size_t{10} << 20, 'a');
    for (char& c : text) c = static_cast<char>('a' + rng() % 25);
    return text;
  }();
  return letters;
}

// 4 MB of runs of a and b between blanks and CR LF.
const std::string& AbRuns() {
  static const std::string runs = [] {
    std::mt19937 rng(932);
    std::string text;
    while (text.size() < (std::size_t{4} << 20)) {
      const unsigned run = 1 + rng() % 120;
      for (unsigned i = 0; i < run; ++i) text += (rng() & 1) != 0 ? 'a' : 'b';
      text += rng() % 4 == 0 ? "\r\n" : " ";
    }
    return text;
  }();
  return runs;
}

// Replaces every match of pattern in text by "[&]"; one component for all iterations.
void ReplaceAllOn(benchmark::State& state, const std::string& pattern, const std::string& source) {
  regex::TAWKStr awk;
  awk.SetLineSeparator(regex::mcls_CRLF);
  awk.SetRegExp(pattern);
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(awk.ReplaceAll("[&]", text));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.size()));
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
  benchmark::RegisterBenchmark("ReplaceAll/c_path", ReplaceAllOnCorpus, std::string("C:.*\\.txt"))
      ->Unit(benchmark::kMillisecond);
  for (const auto& [name, pattern] : {std::pair<const char*, std::string>{"Count/literal_ascii", "error"},
                                      {"Count/literal_japanese", japanese_word},
                                      {"Count/digits", "[0-9]+"},
                                      {"Count/five_words", "error|server|backup|data|system"},
                                      {"Count/c_path", "C:.*\\.txt"}}) {
    benchmark::RegisterBenchmark(name, CountOnCorpus, pattern)->Unit(benchmark::kMillisecond);
  }
  // Each pair sets a template with a group reference against the same job without groups.
  for (const auto& [name, pattern] : {std::pair<std::string, std::string>{"digits", "([0-9]+)"},
                                      std::pair<std::string, std::string>{"c_path", "C:(.*)\\.txt"}}) {
    benchmark::RegisterBenchmark(("Groups/" + name + "/without").c_str(), ReplaceWithGroupsOnCorpus, pattern,
                                 std::string("<&>"), false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Groups/" + name + "/with").c_str(), ReplaceWithGroupsOnCorpus, pattern,
                                 std::string("<\\1>"), true)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ReplaceAllTo/digits", ReplaceAllToOnCorpus, std::string("[0-9]+"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAllTo/c_path", ReplaceAllToOnCorpus, std::string("C:.*\\.txt"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAllTo/five_words", ReplaceAllToOnCorpus,
                               std::string("error|server|backup|data|system"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAllTo/literal_ascii", ReplaceAllToOnCorpus, std::string("error"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Linear/literal_no_line_end", ReplaceAllOn, std::string("z"), Letters())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Linear/a_dotstar_z_no_line_end", ReplaceAllOn, std::string("a.*z"), Letters())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Pathological/16_groups_on_ab_runs", ReplaceAllOn, Pathological(16), AbRuns())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Pathological/20_groups_on_ab_runs", ReplaceAllOn, Pathological(20), AbRuns())
      ->Unit(benchmark::kMillisecond);
  // More NFA states than one machine word holds: every character reaches a new deterministic state.
  benchmark::RegisterBenchmark("Pathological/62_groups_on_ab_runs", ReplaceAllOn, Pathological(62), AbRuns())
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReplaceAll/line_anchors", ReplaceAllOnCorpus, "^.*" + full_stop + "$")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "Compile/typical", Compile,
      std::string("[A-Za-z_][A-Za-z0-9_]*\\.(txt|csv|log)|") + japanese_word + "[0-9]+")
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Compile/pathological_12_groups", Compile, Pathological(12))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Compile/pathological_20_groups", Compile, Pathological(20))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
