// What opening a repository costs against the git calls it makes:
//
//   open/git/<call>   each call opening makes, alone: fork + execve, standard
//                     output read to end of file
//   open/facade       GitRepository::open, as the application awaits it
//
// bench/compare-opening.sh prints open/facade over the slowest of the calls.
// The repository (2,000 commits on main, its upstream 20 commits behind) is
// generated once per run in a temporary folder.

#include "BenchSupport.h"
#include "Core/WaitFor.h"
#include "Parsers/HeadParser.h"
#include "Repository/GitRepository.h"

#include <QDir>

#include <string>

namespace pallix {

namespace {

using namespace bench;

constexpr int commitCount = 2000;

std::string historyStream()
{
    std::string stream;
    for (int i = 1; i <= commitCount; ++i) {
        stream += "commit refs/heads/main\nmark :" + std::to_string(i) + "\n";
        stream += "committer Bench Committer <committer@example.com> " + std::to_string(1600000000 + i * 60)
                  + " +0000\n";
        appendData(stream, "Change " + std::to_string(i) + "\n");
        if (i > 1)
            stream += "from :" + std::to_string(i - 1) + "\n";
        stream += "M 100644 inline file" + std::to_string(i % 50) + ".txt\n";
        appendData(stream, "revision " + std::to_string(i) + "\n");
        stream += "\n";
    }
    return stream;
}

// The calls opening makes, side by side (see GitRepository::open and
// RepositoryHead::countUpstream), as a desktop tab opens a repository: with
// the upstream's counts.
const std::pair<const char*, QStringList> openingCalls[] = {
    {"layout-and-head", HeadParser::arguments(true)},
    {"ahead-behind",
     {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
      QStringLiteral("HEAD...@{upstream}")}},
};

class Context {
public:
    Context() : m_repository(m_scratch.path(QStringLiteral("repository")))
    {
        const std::vector<QByteArray> ids = m_scratch.importRepository(m_repository, historyStream(), commitCount);
        m_scratch.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"),
                       QString::fromLatin1(ids[commitCount - 20])},
                      m_repository);
        writeFile(QDir(m_repository).filePath(QStringLiteral(".git/config")),
                  "[remote \"origin\"]\n\turl = /nonexistent/origin.git\n"
                  "\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
                  "[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/main\n",
                  QIODevice::Append);
        m_scratch.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")}, m_repository);
    }

    ChildCall gitCall(const QStringList& arguments) const { return m_scratch.gitCall(arguments, m_repository); }
    std::shared_ptr<LocalGitRunner> runner() const { return m_scratch.runner(); }
    const QString& repository() const { return m_repository; }

private:
    Scratch m_scratch;
    QString m_repository;
};

void gitAlone(benchmark::State& state, Context& context, const QStringList& arguments)
{
    timeChild(state, context.gitCall(arguments));
}

void facade(benchmark::State& state, Context& context)
{
    const std::shared_ptr<LocalGitRunner> runner = context.runner();
    for (auto _ : state) {
        const std::unique_ptr<GitRepository> repository = waitForTask(
            GitRepository::open(context.repository(), runner, GitNaming(), UpstreamCounting::on));
        if (!repository->currentBranch() || repository->currentBranch()->ahead != 20) {
            state.SkipWithError("the repository opened without its upstream's counts");
            break;
        }
    }
}

// The baselines first: fork() slows down once the runner's threads exist.
void registerBenchmarks(Context& context)
{
    for (const auto& [name, arguments] : openingCalls) {
        addBenchmark(context, std::string("open/git/") + name,
                     [arguments](benchmark::State& s, Context& c) { gitAlone(s, c, arguments); })
            ->Unit(benchmark::kMillisecond);
    }
    addBenchmark(context, "open/facade", &facade)->Unit(benchmark::kMillisecond);
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    return pallix::bench::runBenchmarks(argc, argv, "OpeningBench", &pallix::registerBenchmarks);
}
