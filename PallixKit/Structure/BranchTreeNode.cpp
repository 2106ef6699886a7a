#include "Structure/BranchTreeNode.h"

#include <QCollator>

#include <algorithm>

namespace pallix {

namespace {

// Names compared as a file manager compares file names: by the user's
// language, ignoring case, with runs of digits compared by value. The C
// locale has no collation rules (Qt then compares code points and ignores
// numeric mode), so it is read as English.
const QCollator& fileNameCollator()
{
    static const QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

bool precedes(const BranchTreeNode& left, const BranchTreeNode& right)
{
    if (left.isFolder() != right.isFolder())
        return left.isFolder();
    const int order = fileNameCollator().compare(left.title, right.title);
    // Titles equal to the collator ("A" and "a") still get a fixed order.
    return order != 0 ? order < 0 : left.id < right.id;
}

void sortRecursively(QList<BranchTreeNode>& nodes)
{
    std::sort(nodes.begin(), nodes.end(), precedes);
    for (BranchTreeNode& node : nodes)
        sortRecursively(node.children);
}

BranchTreeNode& folderIn(QList<BranchTreeNode>& level, const QString& id, const QString& title)
{
    for (BranchTreeNode& node : level) {
        if (node.isFolder() && node.id == id)
            return node;
    }
    level.append(BranchTreeNode{id, title, std::nullopt, {}});
    return level.last();
}

}  // namespace

QList<BranchTreeNode> BranchTreeNode::build(const QList<BranchInfo>& branches)
{
    QList<BranchTreeNode> top;
    for (const BranchInfo& branch : branches) {
        const QStringList parts = branch.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        QList<BranchTreeNode>* level = &top;
        QString prefix;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix = prefix.isEmpty() ? parts[i] : prefix + QLatin1Char('/') + parts[i];
            level = &folderIn(*level, prefix, parts[i]).children;
        }
        level->append(BranchTreeNode{branch.name, parts.last(), branch, {}});
    }
    sortRecursively(top);
    return top;
}

QStringList BranchTreeNode::ancestors(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList folders;
    QString prefix;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix = prefix.isEmpty() ? parts[i] : prefix + QLatin1Char('/') + parts[i];
        folders.append(prefix);
    }
    return folders;
}

}  // namespace pallix
