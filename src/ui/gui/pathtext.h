#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace halvorix::gui {

// A field's text as a path, and back: UTF-8 on every platform.
std::filesystem::path toPath(const QString& text);
QString fromPath(const std::filesystem::path& path);

// A path as people type or paste it, as the file system knows it: blanks around it dropped, and
// then quotes around it ('…' or "…"), a file:// URL («file:///home/me/My%20Dumps/shop.sql»), a
// leading «~» or «~/» for the home folder. Any other text is given back as it is.
QString typedPath(const QString& field);

// The target folder for a typed target `target` and the dump `dump` (both typedPath'ed): a
// relative target is taken in the dump's folder, as the target proposed for it is; an absolute
// one stays. Empty for an empty target.
QString targetFor(const QString& target, const QString& dump);

// The folder a chooser opens at for the path in a field: the path itself when it is a folder,
// else the nearest folder above it that exists; empty when there is none (the system decides).
QString existingFolder(const QString& field);

// The folder that holds path, as written: "/data/out" gives "/data".
std::filesystem::path parentOf(const std::string& path);

}  // namespace halvorix::gui
