#pragma once

#include <QString>

namespace pallix {

enum class DiffLineType {
    context,
    addition,
    deletion,
};

// The case name ("addition"), as written to JSON.
QString diffLineTypeName(DiffLineType type);

}  // namespace pallix
