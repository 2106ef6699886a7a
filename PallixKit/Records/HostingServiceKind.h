#pragma once

#include <QString>

#include <optional>

namespace pallix {

// The code-hosting services Pallix talks to. Stored by its raw value.
enum class HostingServiceKind { github, gitlab, bitbucket, azureDevOps };

QString hostingServiceRawValue(HostingServiceKind kind);
// No value for an unknown raw string.
std::optional<HostingServiceKind> hostingServiceKindFromRawValue(const QString& rawValue);

}  // namespace pallix
