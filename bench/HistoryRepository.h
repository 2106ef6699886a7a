#pragma once

// The large history the history benchmarks share: an 80,000-commit
// repository with merges, generated once with git fast-import and kept under
// $PALLIX_BENCH_CACHE (default: /tmp/pallix-bench-cache), since generating it
// takes a while; and the history model reading it.

#include "BenchSupport.h"
#include "Structure/RepositoryRefs.h"

#include <QString>

#include <memory>

namespace pallix {
class GitRepository;
class HistoryViewModel;
}

namespace pallix::bench {

inline constexpr int commitCount = 80000;

// The generated repository, made on first use and kept in the cache folder:
// the history on main, with a commit-graph file as git's maintenance writes it.
QString cachedHistoryRepository(const Scratch& scratch);
// How many commits HEAD of `repository` reaches.
qsizetype countCommits(const Scratch& scratch, const QString& repository);

// The repository open, with its refs read once; models made from it start
// from the same refs as a screen's model does.
class HistoryModelSetup {
public:
    HistoryModelSetup(const Scratch& scratch, const QString& repository);
    ~HistoryModelSetup();

    std::unique_ptr<HistoryViewModel> model();

private:
    std::unique_ptr<GitRepository> m_repository;
    RepositoryRefs m_refs;
};

// Loads pages until the model has them all; returns the commit count, -1 on
// an error.
qsizetype loadEverything(HistoryViewModel& model);

// Times reading the first page into a fresh model, then closing it, as
// leaving the screen does; skips when the page is not whole.
void timeFirstPage(benchmark::State& state, HistoryModelSetup& setup);

// The body of a child whose peak memory is the model's own: loads the whole
// history of `repository` into a model, waits for its marks against the
// upstream, and prints the commit count. Returns the exit code. Needs a
// QCoreApplication.
int printWholeHistoryCount(const QString& repository);

}  // namespace pallix::bench
