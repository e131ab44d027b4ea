// How the interpreter copes with a large command library: lookups per second
// and the time to compose the list reply, both with 100,000 entries.
// Prints figures only; nothing here fails on a slow machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "reply/command_library.h"

static constexpr int libraryEntries = 100000;

// ASCII and Chinese keys mixed, as chat users would store them.
static std::string keyFor(int number) {
  const std::string digits = std::to_string(number);
  return number % 3 == 0 ? "指令" + digits : "command " + digits;
}

static CommandLibrary largeLibrary() {
  CommandLibrary library = NewCommandLibrary();
  for (int number = 0; library.size() < static_cast<std::size_t>(libraryEntries); ++number) {
    library.emplace(keyFor(number), "回复 reply " + std::to_string(number));
  }
  return library;
}

static void ignoreLine(const std::string&) {}
static void skipPause(int) {}

// Every entry in turn, in shuffled order: each lookup walks a cold tree path.
// Looks the commands up in turn, for as long as the benchmark runs.
static void lookUpInTurn(benchmark::State& state, CommandLibrary& library,
                         const std::vector<std::string>& commands) {
  std::size_t next = 0;
  for (auto _ : state) {
    std::string reply = EvaluateCommand(commands[next], library, ignoreLine, skipPause);
    benchmark::DoNotOptimize(reply);
    if (++next == commands.size()) next = 0;
  }
  state.counters["lookups_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

static void lookupIn100000Entries(benchmark::State& state) {
  CommandLibrary library = largeLibrary();
  std::vector<std::string> commands;
  for (const auto& entry : library) commands.push_back(entry.first);
  std::shuffle(commands.begin(), commands.end(), std::mt19937(20240601));
  lookUpInTurn(state, library, commands);
}
BENCHMARK(lookupIn100000Entries);

// A chat mostly repeats a few popular commands; their tree paths stay in cache.
static void lookupOfPopularCommandsIn100000Entries(benchmark::State& state) {
  CommandLibrary library = largeLibrary();
  std::vector<std::string> commands;
  for (int number = 0; number < 16; ++number) commands.push_back(keyFor(number * 6007));
  lookUpInTurn(state, library, commands);
}
BENCHMARK(lookupOfPopularCommandsIn100000Entries);

static void listReplyOf100000Entries(benchmark::State& state) {
  CommandLibrary library = largeLibrary();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = EvaluateCommand("passphraseList", library, ignoreLine, skipPause);
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  state.counters["entries"] = static_cast<double>(library.size());
}
BENCHMARK(listReplyOf100000Entries)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
