/*
 * Names reset modes, pull strategies and submodule push modes. Reset and pull names match their
 * enumerators. The push value is hyphenated, "on-demand", as git's option takes it.
 */
#include "Records/WriteOptions.h"

namespace pallix {

QString resetModeName(ResetMode mode)
{
    switch (mode) {
    case ResetMode::soft:
        return QStringLiteral("soft");
    case ResetMode::mixed:
        return QStringLiteral("mixed");
    case ResetMode::hard:
        return QStringLiteral("hard");
    }
    return {};
}

QString pullStrategyName(PullStrategy strategy)
{
    switch (strategy) {
    case PullStrategy::merge:
        return QStringLiteral("merge");
    case PullStrategy::rebase:
        return QStringLiteral("rebase");
    case PullStrategy::fastForwardOnly:
        return QStringLiteral("fastForwardOnly");
    }
    return {};
}

QString submodulePushModeValue(SubmodulePushMode mode)
{
    // Any mode other than check gives "on-demand".
    return mode == SubmodulePushMode::check ? QStringLiteral("check") : QStringLiteral("on-demand");
}

}  // namespace pallix
