// The working-copy diff cache: eviction and what a status reload keeps.
#include "Workspace/WorkingDiffCache.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

using Key = WorkingDiffCache::Key;

// Fills the aggregate in declaration order, with the path given twice and the index status before
// the work-tree status; the index side defaults to unmodified, so most tests need to name only the
// work-tree status.
StatusEntry status(const QString& path, FileStatus workdir, FileStatus index = FileStatus::unmodified)
{
    return StatusEntry{path, path, index, workdir};
}

DiffResult diffNamed(const QString& path)
{
    DiffResult diff;
    diff.filePath = path;
    return diff;
}

// Stamps the stored diff with the cache's current generation, so it reads as current until the
// next invalidate. It is keyed by path and side, with false as the key's third field.
void storeFor(WorkingDiffCache& cache, const StatusEntry& entry, DiffSide side = DiffSide::unstaged)
{
    cache.store({diffNamed(entry.path), entry, cache.generation()}, Key{entry.path, side, false});
}

TEST(WorkingDiffCache, TheFiftyFirstKeyEvictsTheLeastRecentlyUsed)
{
    WorkingDiffCache cache;
    for (int i = 0; i < 50; ++i)
        storeFor(cache, status(QStringLiteral("f%1").arg(i), FileStatus::modified));
    // Fifty stores fill the cache exactly. This lookup also moves f0 to the recently used end, so
    // the fifty-first store below evicts f1, the oldest key left untouched.
    ASSERT_TRUE(cache.lookup(Key{QStringLiteral("f0"), DiffSide::unstaged, false}));  // f0 is now the newest
    storeFor(cache, status(QStringLiteral("f50"), FileStatus::modified));

    EXPECT_EQ(cache.keys().size(), 50);
    EXPECT_TRUE(cache.lookup(Key{QStringLiteral("f0"), DiffSide::unstaged, false}));
    EXPECT_FALSE(cache.lookup(Key{QStringLiteral("f1"), DiffSide::unstaged, false}));

    // Storing a present key replaces it without evicting anything.
    storeFor(cache, status(QStringLiteral("f2"), FileStatus::modified));
    EXPECT_EQ(cache.keys().size(), 50);
    // keys() runs from least to most recently used, so storing f2 again moved its key to the end.
    EXPECT_EQ(cache.keys().last().path, QStringLiteral("f2"));
}

TEST(WorkingDiffCache, AReloadKeepsUnchangedFilesToShowAndReadAgainAndDropsTheRest)
{
    WorkingDiffCache cache;
    const StatusEntry same = status(QStringLiteral("same.txt"), FileStatus::modified);
    const StatusEntry restaged = status(QStringLiteral("staged.txt"), FileStatus::modified);
    const StatusEntry gone = status(QStringLiteral("gone.txt"), FileStatus::untracked);
    for (const StatusEntry& entry : {same, restaged, gone})
        storeFor(cache, entry);
    // Both whitespace variants of one file live side by side.
    cache.store({diffNamed(same.path), same, cache.generation()}, Key{same.path, DiffSide::unstaged, true});
    ASSERT_TRUE(cache.lookup(Key{same.path, DiffSide::unstaged, false})->isCurrent);

    // The new status list repeats same.txt unchanged, gives staged.txt a modified index status
    // where it had unmodified before, and leaves gone.txt out entirely.
    cache.invalidate({same, status(restaged.path, FileStatus::modified, FileStatus::modified)});

    const std::optional<WorkingDiffCache::Hit> kept = cache.lookup(Key{same.path, DiffSide::unstaged, false});
    ASSERT_TRUE(kept);
    // The entry survives the reload but has lost its current generation: it can be shown at once
    // and then read again.
    EXPECT_FALSE(kept->isCurrent) << "shown at once, read again";
    // Both whitespace variants of an unchanged path survive the reload, not just the one looked up
    // above.
    EXPECT_TRUE(cache.lookup(Key{same.path, DiffSide::unstaged, true}));
    EXPECT_FALSE(cache.lookup(Key{restaged.path, DiffSide::unstaged, false})) << "its status changed";
    EXPECT_FALSE(cache.lookup(Key{gone.path, DiffSide::unstaged, false}));
}

}  // namespace
