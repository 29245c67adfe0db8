#include "options.h"

#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace judge {
namespace {

std::vector<std::string> SplitWords(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::stringstream stream(text);
  std::string word;
  while (std::getline(stream, word, separator)) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

}  // namespace

std::optional<Options> ParseOptions(int first, int argc, char** argv) {
  Options options;
  using Setter = std::function<void(const std::string&)>;
  const auto whole_number = [](int& field) -> Setter {
    return [&field](const std::string& value) { field = std::stoi(value); };
  };
  const auto text = [](std::string& field) -> Setter {
    return [&field](const std::string& value) { field = value; };
  };
  const std::map<std::string, Setter> with_value = {
      {"--choose", text(options.choose)},
      {"--levels", [&](const std::string& value) { options.levels = SplitWords(value, ','); }},
      {"--greedy", text(options.greedy)},
      {"--table", whole_number(options.table_stones)},
      {"--cache", text(options.cache_folder)},
      {"--workers", whole_number(options.workers)},
      {"--small", whole_number(options.small_sample)},
      {"--large", whole_number(options.large_sample)},
      {"--games", whole_number(options.games)},
      {"--other-games", whole_number(options.other_games)},
      {"--strong-good-games", whole_number(options.strong_good_games)},
      {"--timing-games", whole_number(options.timing_games)},
      {"--wasm-runner", text(options.wasm_runner)},
      {"--out", text(options.out)},
      {"--tt-bits", whole_number(options.table_bits)},
  };
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check-four") {
      options.check_four = true;
      continue;
    }
    const auto option = with_value.find(arg);
    if (option == with_value.end()) {
      std::cerr << "unknown option " << arg << "\n";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      std::cerr << arg << " needs a value\n";
      return std::nullopt;
    }
    option->second(argv[++i]);
  }
  return options;
}

std::vector<std::string> CommandOf(const Options& options, const std::string& level, int seed) {
  if (level == "greedy") return {options.greedy};
  std::vector<std::string> command = {options.choose, level};
  if (level == "classic") {
    command.push_back("--seed");
    command.push_back(std::to_string(seed));
  }
  return command;
}

std::string EndgameFile(const Options& options) {
  return options.cache_folder + "/endgame-" + std::to_string(options.table_stones) + ".bin";
}

}  // namespace judge
