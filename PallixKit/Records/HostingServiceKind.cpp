/*
 * Converts hosting service kinds to and from their stored raw strings through one table, so both
 * directions stay in step. A new kind needs a row here.
 */
#include "Records/HostingServiceKind.h"

namespace pallix {

namespace {

constexpr std::pair<HostingServiceKind, const char*> rawValues[] = {
    {HostingServiceKind::github, "github"},
    {HostingServiceKind::gitlab, "gitlab"},
    {HostingServiceKind::bitbucket, "bitbucket"},
    {HostingServiceKind::azureDevOps, "azureDevOps"},
};

}  // namespace

QString hostingServiceRawValue(HostingServiceKind kind)
{
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == kind)
            return QString::fromLatin1(raw);
    }
    // Reached only by a kind with no row in the table; gives an empty string.
    return {};
}

std::optional<HostingServiceKind> hostingServiceKindFromRawValue(const QString& rawValue)
{
    for (const auto& [kind, raw] : rawValues) {
        // The comparison is exact and case-sensitive: "GitHub" finds nothing.
        if (rawValue == QLatin1String(raw))
            return kind;
    }
    return std::nullopt;
}

}  // namespace pallix
