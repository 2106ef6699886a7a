/*
 * Names the three stages git clone reports progress for.
 */
#pragma once

#include <QString>

namespace pallix {

enum class ClonePhase { fetching, indexing, checkingOut };

QString clonePhaseCaseName(ClonePhase phase);

}  // namespace pallix
