/*
 * Cleans up what was typed as a path and works out folders from it. Text and paths are converted
 * through toPath and fromPath alone, so names outside ASCII do not depend on the locale. targetFor
 * expects text that typedPath has already cleaned, while existingFolder calls typedPath itself.
 * When a path cannot be made absolute, the error code leads to the unchanged target or an empty
 * result.
 */
#include "ui/gui/pathtext.h"

#include <QByteArray>
#include <QDir>
#include <QUrl>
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

QString typedPath(const QString& field) {
  QString path = field.trimmed();
  // A lone quote is its own front and back; the length check leaves it as it is.
  if (path.size() >= 2 && (path.front() == QLatin1Char('"') || path.front() == QLatin1Char('\'')) &&
      path.back() == path.front()) {
    path = path.mid(1, path.size() - 2);
  }
  if (path.startsWith(QLatin1String("file://"))) {
    // A URL that names another host stays as typed.
    const QUrl url(path);
    if (url.isValid() && url.isLocalFile() &&
        (url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
      path = url.toLocalFile();
    }
  }
  if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
    path = QDir::homePath() + path.mid(1);
  }
  return path;
}

QString targetFor(const QString& target, const QString& dump) {
  if (target.isEmpty()) return {};
  const std::filesystem::path typed = toPath(target);
  if (typed.is_absolute() || dump.isEmpty()) return target;
  std::error_code ec;
  const std::filesystem::path dumpPath = std::filesystem::absolute(toPath(dump), ec);
  if (ec) return target;
  // Normalizing resolves the dots: "../out" for the dump "/data/in/shop.sql" gives "/data/out".
  return fromPath((dumpPath.parent_path() / typed).lexically_normal());
}

QString existingFolder(const QString& field) {
  if (field.isEmpty()) {
    return {};
  }
  std::error_code ec;
  std::filesystem::path path =
      std::filesystem::absolute(toPath(typedPath(field)), ec).lexically_normal();
  if (ec) {
    return {};
  }
  // Climbs one level at a time and stops at the root, which has no relative part: "/data/gone/new"
  // gives "/data" when only that exists.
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
  // A trailing slash leaves an empty last name; without this step the result would be "/data/out"
  // itself.
  if (!normal.has_filename()) {
    normal = normal.parent_path();  // "/data/out/"
  }
  return normal.parent_path();
}

}  // namespace halvorix::gui
