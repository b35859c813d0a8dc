#include "ui/gui/pathtext.h"

#include <QByteArray>
#include <system_error>

namespace halvorix::gui {

std::filesystem::path toPath(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                             static_cast<std::size_t>(utf8.size())));
}

QString fromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()),
                           static_cast<qsizetype>(utf8.size()));
}

QString existingFolder(const QString& field) {
  if (field.isEmpty()) {
    return {};
  }
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(toPath(field), ec).lexically_normal();
  if (ec) {
    return {};
  }
  while (!std::filesystem::is_directory(path, ec)) {
    if (!path.has_relative_path()) {
      return {};
    }
    path = path.parent_path();
  }
  return fromPath(path);
}

std::filesystem::path parentOf(const std::string& path) {
  // An empty path has no absolute form: its parent is the empty path too.
  std::error_code ec;
  std::filesystem::path normal =
      std::filesystem::absolute(toPath(QString::fromStdString(path)), ec).lexically_normal();
  if (ec) {
    return {};
  }
  if (!normal.has_filename()) {
    normal = normal.parent_path();  // "/data/out/"
  }
  return normal.parent_path();
}

}  // namespace halvorix::gui
