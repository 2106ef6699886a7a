#pragma once

#include <QLatin1StringView>

namespace pallix {

enum class DiffLineType {
    context,
    addition,
    deletion,
};

// The case name ("addition"), as written to JSON.
QLatin1StringView diffLineTypeName(DiffLineType type);

}  // namespace pallix
