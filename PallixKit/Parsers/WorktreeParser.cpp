#include "Parsers/WorktreeParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::WorktreeParser {

namespace {

struct Block {
    WorktreeInfo info;
    bool hasPath = false;
};

// "worktree <path>", "HEAD <sha>", "branch refs/heads/<name>", "detached",
// "bare", "locked [<reason>]", "prunable <reason>".
void applyAttribute(Block& block, QByteArrayView attribute)
{
    constexpr QByteArrayView headsPrefix = "refs/heads/";
    if (attribute.startsWith("worktree ")) {
        block.info.path = utf8(attribute.sliced(9));
        block.hasPath = true;
    } else if (attribute.startsWith("HEAD ")) {
        block.info.headSHA = utf8(attribute.sliced(5));
    } else if (attribute.startsWith("branch ")) {
        QByteArrayView ref = attribute.sliced(7);
        if (ref.startsWith(headsPrefix))
            ref = ref.sliced(headsPrefix.size());
        block.info.branch = nonEmptyUtf8(ref);
    } else if (attribute == "locked" || attribute.startsWith("locked ")) {
        block.info.isLocked = true;
    } else if (attribute == "prunable" || attribute.startsWith("prunable ")) {
        block.info.isPrunable = true;
    }
}

void finishBlock(Block& block, QList<WorktreeInfo>& worktrees)
{
    if (block.hasPath) {
        block.info.isMain = worktrees.isEmpty();
        worktrees.append(std::move(block.info));
    }
    block = Block();
}

}  // namespace

QStringList arguments()
{
    // -z (git 2.36+): the plain form prints the path raw, so a path holding a
    // newline would end its own attribute line early. With -z attributes end
    // with NUL and a block with an extra NUL.
    return {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")};
}

QList<WorktreeInfo> parse(const QByteArray& output)
{
    QList<WorktreeInfo> worktrees;
    Block block;
    ByteSplitter attributes(output, '\0');
    QByteArrayView attribute;
    while (attributes.next(attribute)) {
        // A "worktree" line always opens a block, even without the empty attribute before it.
        if (attribute.isEmpty() || (block.hasPath && attribute.startsWith("worktree ")))
            finishBlock(block, worktrees);
        if (!attribute.isEmpty())
            applyAttribute(block, attribute);
    }
    finishBlock(block, worktrees);
    return worktrees;
}

}  // namespace pallix::WorktreeParser
