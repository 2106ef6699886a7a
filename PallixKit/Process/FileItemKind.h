#pragma once

namespace pallix {

// What exists at a path; an absent item is an empty optional. A symbolic link
// is reported as itself, whatever it points at (or whether it points at
// anything): writes must know when they would go through one.
enum class FileItemKind { file, directory, symbolicLink };

}  // namespace pallix
