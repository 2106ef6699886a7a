#pragma once

#include "Repository/GitRepository.h"
#include "support/RecordingGitRunner.h"

#include <memory>

namespace pallix::test {

// A GitRepository at "/r" on branch main (no upstream) opened on a recording
// runner, with the calls of opening already consumed: a test then expects
// exactly the calls of the operation under test.
struct RepositoryOnRecorder {
    std::shared_ptr<RecordingGitRunner> runner;
    std::unique_ptr<GitRepository> repository;

    RepositoryOnRecorder();
    // Expects the calls that re-read the current branch (after checkout, commit, reset).
    void expectCurrentBranchRead(const QString& branch = QStringLiteral("main"));
    // What `rev-parse HEAD --symbolic-full-name HEAD` prints on `branch`.
    static QString headLines(const QString& branch);
};

}  // namespace pallix::test
