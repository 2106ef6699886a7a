#pragma once

#include "Records/RemoteInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::RemoteParser {

QStringList arguments();

// One remote per name, in the order git lists them.
QList<RemoteInfo> parse(const QByteArray& output);

}  // namespace pallix::RemoteParser
