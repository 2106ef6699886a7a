#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallix {

// Writes `bytes` to `path` whole or not at all (into a temporary file that
// replaces the old one once complete); on failure, why, in the system's words.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace pallix
