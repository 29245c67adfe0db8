#include "judging.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "chooser_process.h"
#include "samples.h"

namespace judge {
namespace {

struct Judged {
  int small_exact = 0;
  int small_outcome = 0;
  int large_outcome = 0;
};

// Runs `work(worker, item)` over items 0..count-1 on the workers, items taken in turn.
template <typename Work>
void OnWorkers(int workers, int count, Work work) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      for (int item = next++; item < count; item = next++) work(w, item);
    });
  }
  for (auto& thread : pool) thread.join();
}

}  // namespace

void JudgeChoices(const Options& options, const EndgameTable& table,
                  const std::vector<std::string>& levels, std::vector<Row>& rows) {
  const auto start = Clock::now();
  const Sample sample = SamplePositions(options.small_sample, options.large_sample);
  std::vector<Judged> judged(levels.size());
  // Each position a level did not play perfectly (or lost the outcome of), for its author.
  std::vector<std::vector<std::string>> misses(levels.size());
  std::mutex judged_lock;
  const int small_count = static_cast<int>(sample.small.size());
  const int total = small_count + static_cast<int>(sample.large.size());
  // The large positions first: they take longest, and the small ones fill the gaps at the end.
  const auto is_large = [&](int item) { return item < total - small_count; };
  const auto position_of = [&](int item) -> const Position& {
    return is_large(item) ? sample.large[item] : sample.small[item - (total - small_count)];
  };
  // classic draws lots: one co-process answers every position, in order, so that the same
  // options give the same figures. The other levels choose on the workers.
  std::vector<std::vector<int>> drawn(levels.size());  // by level, then item
  for (std::size_t l = 0; l < levels.size(); ++l) {
    if (levels[l] != "classic") continue;
    ChooserProcess chooser(CommandOf(options, levels[l], 100));
    for (int item = 0; item < total; ++item) drawn[l].push_back(chooser.Choose(position_of(item)));
  }
  std::vector<std::unique_ptr<ExactSolver>> solvers(options.workers);
  std::vector<std::vector<std::unique_ptr<ChooserProcess>>> choosers(options.workers);
  for (int w = 0; w < options.workers; ++w) {
    for (std::size_t l = 0; l < levels.size(); ++l) {
      choosers[w].push_back(drawn[l].empty() ? std::make_unique<ChooserProcess>(
                                                   CommandOf(options, levels[l], 100 + w))
                                             : nullptr);
    }
  }
  std::atomic<int> done{0};
  std::atomic<std::uint64_t> nodes{0};
  OnWorkers(options.workers, total, [&](int w, int item) {
    if (!solvers[w]) solvers[w] = std::make_unique<ExactSolver>(table, options.table_bits);
    ExactSolver& solver = *solvers[w];
    const std::uint64_t nodes_before = solver.nodes();
    const Position& position = position_of(item);
    std::vector<int> choice(levels.size());
    for (std::size_t l = 0; l < levels.size(); ++l) {
      choice[l] = drawn[l].empty() ? choosers[w][l]->Choose(position) : drawn[l][item];
    }
    std::vector<Judged> mine(levels.size());
    std::vector<std::string> missed(levels.size());
    if (is_large(item)) {
      const int sign = solver.Outcome(position);
      std::map<int, bool> keeps;  // by pit
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const int pit = choice[l];
        if (!keeps.contains(pit)) {
          // No move does better than the position's value: a loss stays a loss.
          keeps[pit] = sign < 0 || solver.OutcomeAfterMove(position, pit) == sign;
        }
        mine[l].large_outcome = keeps[pit] ? 1 : 0;
        if (!keeps[pit]) {
          missed[l] = Format("outcome %+d, played %d: ", sign, pit) + FormatLine(position);
        }
      }
    } else {
      const int value = solver.Value(position);
      const int sign = (value > 0) - (value < 0);
      std::map<int, int> after;
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const int pit = choice[l];
        if (!after.contains(pit)) after[pit] = solver.ValueAfterMove(position, pit);
        mine[l].small_exact = after[pit] == value ? 1 : 0;
        mine[l].small_outcome = ((after[pit] > 0) - (after[pit] < 0)) == sign ? 1 : 0;
        if (after[pit] != value) {
          missed[l] = Format("value %+d, played %d for %+d: ", value, pit, after[pit]) +
                      FormatLine(position);
        }
      }
    }
    nodes += solver.nodes() - nodes_before;
    std::lock_guard lock(judged_lock);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      judged[l].small_exact += mine[l].small_exact;
      judged[l].small_outcome += mine[l].small_outcome;
      judged[l].large_outcome += mine[l].large_outcome;
      if (!missed[l].empty()) misses[l].push_back(missed[l]);
    }
    const int count = ++done;
    if (count % 50 == 0) {
      std::fprintf(stderr, "  judged %d of %d positions, %.0f s\n", count, total,
                   SecondsSince(start));
    }
  });
  const int large_count = total - small_count;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    std::sort(misses[l].begin(), misses[l].end());
    std::ofstream listing(options.cache_folder + "/misses-" + levels[l] + ".txt");
    for (const auto& line : misses[l]) listing << line << "\n";
    const bool is_strong = levels[l] == "strong";
    const double exact = 100.0 * judged[l].small_exact / std::max(1, small_count);
    const double outcome = 100.0 * judged[l].large_outcome / std::max(1, large_count);
    rows.push_back({levels[l] + ": keeps the exact value, 8-30 stones left",
                    Percent(judged[l].small_exact, small_count), is_strong ? ">= 99 %" : "",
                    is_strong ? GoalAtLeast(exact, 99) : "stated"});
    rows.push_back({levels[l] + ": keeps the outcome, 8-30 stones left",
                    Percent(judged[l].small_outcome, small_count), "", "stated"});
    rows.push_back({levels[l] + ": keeps the outcome, 31-44 stones left",
                    Percent(judged[l].large_outcome, large_count), is_strong ? ">= 97 %" : "",
                    is_strong ? GoalAtLeast(outcome, 97) : "stated"});
  }
  std::fprintf(stderr, "judged %d positions in %.0f s (%.1f M nodes)\n", total, SecondsSince(start),
               static_cast<double>(nodes.load()) / 1e6);
}

}  // namespace judge
