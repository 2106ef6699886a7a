/*
 * Builds a large synthetic git history once, keeps it in a cache folder, and gives the benchmarks
 * a history model opened on it. HistoryGenerator writes a git fast-import stream from a fixed
 * seed. cachedHistoryRepository imports that stream into a ".building" folder, writes a
 * commit-graph, checks out the files, writes a marker and renames the folder into place.
 * HistoryModelSetup opens the repository and refreshes its refs once. Each model() call makes a
 * fresh HistoryViewModel, which loadEverything, timeFirstPage and printWholeHistoryCount drive
 * through load and loadMore.
 */
#include "HistoryRepository.h"

#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Workspace/GitRepositoryHistorySource.h"
#include "Workspace/HistoryViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pallix::bench {

namespace {

// File paths are drawn from this many files, spread over 40 directories by file % 40.
constexpr int fileCount = 4000;
// stream() opens a new topic only while fewer than this many are open.
constexpr int maxOpenTopics = 6;
// Bumped whenever the generated history changes, so that a cached copy of
// the old one is not used.
constexpr int generatorVersion = 1;

// ---------------------------------------------------------------------------
// The repository: a main line with topic branches, up to six at a time, each
// merged back once it has its commits; authors from a few hundred people,
// some with non-ASCII names; messages with a summary and mostly a body of a
// few wrapped paragraphs and a sign-off, as in a mailing-list project.

class HistoryGenerator {
public:
    // Each pass draws a roll from 0 to 99, and the branch order decides the action. Below 25 it
    // merges a finished topic into main; below 35 it opens a topic; below 75 it commits on a
    // random topic; otherwise it commits on main. A roll of 10 with no finished topic therefore
    // falls through to opening a topic.
    std::string stream()
    {
        std::string out;
        // A rough per-commit size estimate, reserved so the string does not regrow often.
        out.reserve(size_t(commitCount) * 900);
        int mainTip = 0;
        std::vector<Topic> topics;
        int nextSlot = 0;
        // Only commit() raises m_mark, by one each time, so the stream holds exactly commitCount
        // commits. Passes that open a topic write nothing.
        while (m_mark < commitCount) {
            const unsigned roll = random(100);
            Topic* ready = nullptr;
            // When several topics are finished, the last one in the list is merged.
            for (Topic& topic : topics) {
                if (topic.left == 0 && topic.tip != 0)
                    ready = &topic;
            }
            // Requiring mainTip != 0 makes the first commit a root commit on main.
            if (ready && roll < 25 && mainTip != 0) {
                mainTip = commit(out, "refs/heads/main", mainTip, ready->tip);
                ready->tip = 0;  // the slot is reused by the next topic
                // Removes only the topic just merged, since open topics still have commits left or
                // a nonzero tip.
                std::erase_if(topics, [](const Topic& topic) { return topic.tip == 0 && topic.left == 0; });
            } else if (topics.size() < maxOpenTopics && roll < 35 && mainTip != 0) {
                // The new topic branches at main's current tip and will get 2 to 11 commits. Slot
                // names repeat after 64 topics; each commit's "from" line sets its parent
                // explicitly.
                topics.push_back({nextSlot++ % 64, mainTip, int(2 + random(10))});
            } else if (!topics.empty() && roll < 75) {
                Topic& topic = topics[random(unsigned(topics.size()))];
                // A topic with no commits left is not merged on this pass; the loop draws again.
                if (topic.left == 0)
                    continue;
                topic.tip = commit(out, "refs/heads/topic/" + std::to_string(topic.slot), topic.tip, 0);
                --topic.left;
            } else {
                mainTip = commit(out, "refs/heads/main", mainTip, 0);
            }
        }
        return out;
    }

private:
    struct Topic {
        int slot;
        int tip;  // its newest commit; main's tip before its first one
        int left;  // commits still to make
    };

    // Returns a value in 0..bound-1; bound must be nonzero.
    unsigned random(unsigned bound) { return unsigned(m_random() % bound); }

    std::string person(unsigned index) const
    {
        static const char* const first[] = {"Ada", "José", "Zoë", "Łukasz", "Grace", "Søren", "Alan", "Junio",
                                            "Linus", "Jeff", "Ævar", "René", "Dmitri", "Mei", "Priya", "Kenji",
                                            "Olga", "Björn"};
        static const char* const last[] = {"Lovelace", "Núñez", "Ångström", "Żółw", "Hopper", "Kierkegaard",
                                           "Turing", "Hamano", "Torvalds", "King", "Bjarmason", "Scharfe",
                                           "Ivanov", "Chen", "Raman", "Sato", "Petrova"};
        // Index 20 gives first[2] "Zoë" and last[(20/18)%17 = 1] "Núñez".
        const std::string given = first[index % std::size(first)];
        const std::string family = last[(index / std::size(first)) % std::size(last)];
        std::string mail;
        // Non-ASCII bytes become 'x' and the index is appended, so index 20 yields
        // "zoxx.nxxxxez20".
        for (char c : given + "." + family + std::to_string(index))
            mail += (c & 0x80) ? 'x' : char(std::tolower(c));
        return given + " " + family + " <" + mail + "@example.org>";
    }

    std::string message(bool merge, int topicSlot)
    {
        static const char* const verbs[] = {"fix", "teach", "avoid", "simplify", "refactor", "document",
                                            "speed up", "drop", "add", "rename"};
        static const char* const areas[] = {"diff", "refs", "pack-objects", "config", "log", "merge-ort",
                                            "fetch", "index", "commit-graph", "worktree", "rebase", "grep"};
        static const char* const sentences[] = {
            "The previous code walked the whole list even when the first entry already answered the question.",
            "When the object is missing we used to die with an unhelpful message; report which one it was.",
            "This keeps the behaviour for existing callers and only changes what happens on the error path.",
            "Noticed while looking at a report where the command took several seconds on a large repository.",
            "There is no user-visible change except that the output is now sorted the same way everywhere.",
            "Helped-by lines aside, the idea comes from the discussion on the list about a month ago.",
            "A follow-up will move the remaining callers over and remove the old helper entirely.",
            "The test added here fails without this change and passes with it.",
            "Größere Dateien werden jetzt in Stücken gelesen, damit der Speicher nicht überläuft.",
            "While at it, fix a typo in the comment above the function and wrap an overlong line.",
        };
        const std::string area = areas[random(unsigned(std::size(areas)))];
        if (merge)
            return "Merge branch 'topic/" + std::to_string(topicSlot) + "-" + area + "'\n\n* topic/"
                   + std::to_string(topicSlot) + ":\n  " + area + ": " + verbs[random(unsigned(std::size(verbs)))]
                   + " a corner case\n";
        // commit() raises m_mark before calling this, so the number in the summary is the commit's
        // own mark.
        std::string text = area + ": " + verbs[random(unsigned(std::size(verbs)))] + " the handling of case "
                           + std::to_string(m_mark) + "\n";
        // One message in ten is a summary only; the rest get 1 to 3 paragraphs.
        const unsigned paragraphs = random(10) == 0 ? 0 : 1 + random(3);
        for (unsigned p = 0; p < paragraphs; ++p) {
            text += "\n";
            std::string line;
            const unsigned count = 1 + random(4);
            for (unsigned s = 0; s < count; ++s) {
                std::string sentence = sentences[random(unsigned(std::size(sentences)))];
                size_t start = 0;
                // Wraps greedily at 72 columns. A word that would pass 72 starts a new line, and
                // the line carries across sentence boundaries within a paragraph.
                while (start < sentence.size()) {
                    size_t end = sentence.find(' ', start);
                    if (end == std::string::npos)
                        end = sentence.size();
                    const std::string word = sentence.substr(start, end - start);
                    if (!line.empty() && line.size() + 1 + word.size() > 72) {
                        text += line + "\n";
                        line.clear();
                    }
                    line += (line.empty() ? "" : " ") + word;
                    start = end + 1;
                }
            }
            text += line + "\n";
        }
        // A sign-off is added only to messages that have a body.
        if (paragraphs > 0)
            text += "\nSigned-off-by: " + person(random(300)) + "\n";
        return text;
    }

    // Appends a commit on `ref` with `parent` (0: none) and, for a merge,
    // `merged`; returns its mark.
    int commit(std::string& out, const std::string& ref, int parent, int merged)
    {
        const int mark = ++m_mark;
        // Author times advance by 300 to 3299 seconds per commit, so they rise strictly with the
        // mark.
        m_time += 300 + random(3000);
        const std::string author = person(random(300));
        // Committers come from only the first 12 people, while authors come from 300.
        const std::string committer = person(random(12));
        static const char* const zones[] = {"+0000", "+0100", "-0700", "+0530", "+0900", "-0400"};
        const std::string zone = zones[random(unsigned(std::size(zones)))];
        out += "commit " + ref + "\nmark :" + std::to_string(mark) + "\n";
        out += "author " + author + " " + std::to_string(m_time) + " " + zone + "\n";
        // The committer time runs up to 599 seconds after the author time.
        out += "committer " + committer + " " + std::to_string(m_time + random(600)) + " " + zone + "\n";
        const size_t slot = ref.find("topic/");
        // Refs without "topic/" (main) pass slot 0.
        appendData(out, message(merged != 0, slot == std::string::npos ? 0 : std::stoi(ref.substr(slot + 6))));
        // Only the root commit has no parent line.
        if (parent != 0)
            out += "from :" + std::to_string(parent) + "\n";
        if (merged != 0) {
            out += "merge :" + std::to_string(merged) + "\n";
        } else {
            // Merge commits list no file changes, so fast-import takes their tree from the "from"
            // parent. Other commits modify 1 to 3 files inline.
            for (unsigned n = 1 + random(3); n > 0; --n) {
                const unsigned file = random(fileCount);
                char path[64];
                // File 123, for example, becomes "lib/part03/file0123.c".
                std::snprintf(path, sizeof path, "lib/part%02u/file%04u.c", file % 40, file);
                out += "M 100644 inline " + std::string(path) + "\n";
                appendData(out, "/* revision " + std::to_string(mark) + " */\nint value_" + std::to_string(file)
                                    + " = " + std::to_string(mark) + ";\n");
            }
        }
        // The blank line ends this commit command in the stream.
        out += "\n";
        return mark;
    }

    // The fixed seed makes every run produce the same history, which is what makes the cached copy
    // valid.
    std::mt19937 m_random{20240601};
    int m_mark = 0;
    long long m_time = 1200000000;
};

QString cacheFolder()
{
    // An empty variable counts as unset.
    const QByteArray chosen = qgetenv("PALLIX_BENCH_CACHE");
    return chosen.isEmpty() ? QStringLiteral("/tmp/pallix-bench-cache") : QFile::decodeName(chosen);
}

// The generated repository, made on first use and kept in the cache folder:
// the history on main, with a commit-graph file as git's maintenance writes it.
}  // namespace

qsizetype countCommits(const Scratch& scratch, const QString& repository)
{
    const QByteArray count =
        scratch.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}, repository);
    // Output that is not a number parses as 0.
    return count.trimmed().toLongLong();
}

QString cachedHistoryRepository(const Scratch& scratch)
{
    // For 50000 commits, the folder is named "history-50000-v1".
    const QString repository = QDir(cacheFolder()).filePath(
        QStringLiteral("history-%1-v%2").arg(commitCount).arg(generatorVersion));
    const QString complete = QDir(repository).filePath(QStringLiteral(".git/pallix-bench-complete"));
    // The marker is written last, so a folder without it is an interrupted build and is rebuilt.
    if (QFileInfo::exists(complete))
        return repository;

    std::fprintf(stderr, "generating %d commits in %s\n", commitCount, qPrintable(repository));
    QDir().mkpath(cacheFolder());
    const QString building = repository + QStringLiteral(".building");
    // Clears leftovers from a failed earlier build, as well as an unfinished copy at the final
    // path.
    QDir(building).removeRecursively();
    QDir(repository).removeRecursively();
    scratch.importRepository(building, HistoryGenerator().stream(), commitCount);
    scratch.git({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable")}, building);
    // Fills the work tree and index from HEAD, since the import writes only objects and refs.
    scratch.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")}, building);
    writeFile(QDir(building).filePath(QStringLiteral(".git/pallix-bench-complete")), "done\n");
    // Renaming last means the final path never holds a half-built repository.
    if (!QDir().rename(building, repository))
        throw std::runtime_error("cannot move the generated repository into place");
    return repository;
}

// ---------------------------------------------------------------------------
// The history model on an open repository.

HistoryModelSetup::HistoryModelSetup(const Scratch& scratch, const QString& repository)
    : m_repository(waitForTask(GitRepository::open(repository, scratch.runner()))),
      m_refs(std::make_shared<GitRepositoryRefsSource>(*m_repository), false)
{
    // The refs are refreshed once here, blocking, so every model made later sees them without
    // reloading.
    waitForTask(m_refs.refresh());
}

HistoryModelSetup::~HistoryModelSetup() = default;

std::unique_ptr<HistoryViewModel> HistoryModelSetup::model()
{
    // Each model gets a new history source but shares m_refs by pointer, so this setup must
    // outlive its models.
    return std::make_unique<HistoryViewModel>(std::make_shared<GitRepositoryHistorySource>(*m_repository), &m_refs);
}

qsizetype loadEverything(HistoryViewModel& model)
{
    waitForTask(model.load());
    // Stops at the first error; the caller then gets -1 instead of a partial count.
    while (model.hasMore() && !model.errorMessage())
        waitForTask(model.loadMore());
    return model.errorMessage() ? -1 : model.commits().size();
}

void timeFirstPage(benchmark::State& state, HistoryModelSetup& setup)
{
    for (auto _ : state) {
        std::unique_ptr<HistoryViewModel> model = setup.model();
        waitForTask(model->load());
        // Counts as whole only with exactly pageSize commits and a graph, so a history shorter
        // than one page fails here.
        const bool complete = model->commits().size() == HistoryViewModel::pageSize && !model->graphNodes().isEmpty();
        // Tearing down the model inside the loop puts its destruction in the timed region.
        model.reset();
        if (!complete) {
            state.SkipWithError("the first page is not whole");
            break;
        }
    }
}

int printWholeHistoryCount(const QString& repository)
{
    try {
        // Runs in the child process, with its own Scratch and its own copy of the model.
        const Scratch scratch;
        HistoryModelSetup setup(scratch, repository);
        const std::unique_ptr<HistoryViewModel> model = setup.model();
        const qsizetype count = loadEverything(*model);
        // Waits for the model's remaining work, so the peak memory the parent reads includes it.
        waitForTask(model->settled());
        // The parent compares this printed count against its own commit count.
        std::printf("%lld\n", static_cast<long long>(count));
        return count < 0 ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

}  // namespace pallix::bench
