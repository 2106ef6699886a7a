#include "Git/GitVersion.h"

#include <QStringList>

namespace pallix {

namespace {

constexpr GitVersion kFirstWithAheadBehind{2, 41};

std::optional<int> decimal(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar character : text) {
        if (!character.isDigit())
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<GitVersion> GitVersion::parse(const QString& text)
{
    // git ends its output with a newline; trimming keeps it out of the minor part.
    const QStringList pieces = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (!piece.at(0).isDigit())
            continue;
        const QStringList parts = piece.split(u'.');
        if (parts.size() < 2)
            return std::nullopt;
        const std::optional<int> major = decimal(parts.at(0));
        const std::optional<int> minor = decimal(parts.at(1));
        if (!major || !minor)
            return std::nullopt;
        return GitVersion{*major, *minor};
    }
    return std::nullopt;
}

bool GitVersion::supportsAheadBehindFormat() const
{
    return *this >= kFirstWithAheadBehind;
}

}  // namespace pallix
