/*
 * A name and email pair, compared member by member.
 */
#pragma once

#include <QString>

namespace pallix {

struct CommitIdentity {
    QString name;
    QString email;

    bool operator==(const CommitIdentity&) const = default;
};

}  // namespace pallix
