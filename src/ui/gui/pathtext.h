#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace halvorix::gui {

// A field's text as a path, and back: UTF-8 on every platform.
std::filesystem::path toPath(const QString& text);
QString fromPath(const std::filesystem::path& path);

// The folder a chooser opens at for the path in a field: the path itself when it is a folder,
// else the nearest folder above it that exists; empty when there is none (the system decides).
QString existingFolder(const QString& field);

// The folder that holds path, as written: "/data/out" gives "/data".
std::filesystem::path parentOf(const std::string& path);

}  // namespace halvorix::gui
