/*
 * Checks commit signing by making one empty signed commit in a freshly created repository inside a
 * uniquely named folder under the runner's temporary directory, then turning git's signature
 * status for that commit into a sentence. run owns the folder: signInFolder does the git work
 * inside it, and the folder is removed whether signing succeeded or threw. Any exception from the
 * git steps is held until removal has been tried and is then rethrown unchanged.
 */
#include "Git/SigningTest.h"

#include <QDir>
#include <QUuid>

#include <exception>

namespace pallix {

namespace {

QCoro::Task<QString> signInFolder(GitShell shell, Environment environment)
{
    const QStringList init{QStringLiteral("init"), QStringLiteral("-q")};
    co_await shell.runChecked(init, environment);

    const QStringList email{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("user.email")};
    // run rather than runChecked: a missing user.email makes this lookup fail, and that result
    // only decides the identity options below.
    const ShellResult configured = co_await shell.run(email, environment);
    QStringList commit;
    // The -c identity options go before "commit" because they are options of git itself, not of
    // the subcommand.
    if (!configured.succeeded())
        commit << QStringLiteral("-c") << QStringLiteral("user.name=Pallix") << QStringLiteral("-c")
               << QStringLiteral("user.email=") + SigningTest::placeholderEmail();
    // --allow-empty because the new repository has nothing to commit; -S asks for a signature
    // whatever commit.gpgSign says.
    commit << QStringLiteral("commit") << QStringLiteral("-q") << QStringLiteral("--allow-empty") << QStringLiteral("-S")
           << QStringLiteral("-m") << QStringLiteral("Pallix signing test");
    co_await shell.runChecked(commit, environment);

    const QStringList log{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%G? %GS %GK")};
    const ShellResult signature = co_await shell.runChecked(log, environment);
    co_return SigningTest::verdict(signature.stdoutText().trimmed());
}

}  // namespace

QString SigningTest::placeholderEmail()
{
    return QStringLiteral("signing-test@pallix.invalid");
}

QString SigningTest::verdict(const QString& signatureOutput)
{
    // Only the first character counts: "G Name KEY" gives 'G'. Empty output yields a null QChar,
    // which, like any unlisted letter, reaches the default.
    switch ((signatureOutput.isEmpty() ? QChar() : signatureOutput.front()).unicode()) {
    case 'G':
        return QStringLiteral("Signed and verified.");
    case 'U':
        return QStringLiteral("Signed; the key isn't marked as trusted.");
    case 'N':
        return QStringLiteral("Signed. git can't verify it here, e.g. SSH signing without an allowed signers file.");
    case 'E':
        return QStringLiteral("Signed. git couldn't check it, e.g. the public key is missing.");
    default:
        return QStringLiteral("Signed.");
    }
}

QCoro::Task<QString> SigningTest::run(GitShell shell, Environment environment)
{
    const std::shared_ptr<GitRunner> runner = shell.runner();
    // A fresh UUID per run keeps concurrent tests out of each other's folders.
    const QString folder = QDir(runner->temporaryDirectory())
                               .filePath(QStringLiteral("pallix-signing-")
                                         + QUuid::createUuid().toString(QUuid::WithoutBraces));
    co_await runner->createDirectory(folder);
    QString verdict;
    // The exception is stored because co_await is not allowed inside a catch handler, and removal
    // needs co_await.
    std::exception_ptr failure;
    try {
        verdict = co_await signInFolder(shell.withWorkingDirectory(folder), environment);
    } catch (...) {
        failure = std::current_exception();
    }
    // The folder goes whatever happened; a failure to remove it hides nothing
    // the user needs.
    try {
        co_await runner->removeItem(folder);
    } catch (...) {
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return verdict;
}

}  // namespace pallix
