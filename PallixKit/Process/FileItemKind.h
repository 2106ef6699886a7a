#pragma once

namespace pallix {

// What exists at a path; an absent item is an empty optional.
enum class FileItemKind { file, directory };

}  // namespace pallix
