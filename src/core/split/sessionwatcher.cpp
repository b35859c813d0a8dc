/*
 * Collects warnings about statements whose effect a split dump may not carry over: variables set
 * from a query, temporary tables and prepared statements. A warning is stored when its statement
 * is followed, but is reported once some file is noted as repeating or using it. Tags and session
 * objects refer to warnings by index, so entries are appended and not removed.
 */
#include "core/split/sessionwatcher.h"

#include <algorithm>

#include "core/sql/sessionobjects.h"
#include "core/sql/text.h"

namespace halvorix::split {

int SessionWatcher::setFromQuery(std::string names, std::int64_t file) {
  warnings_.push_back({SessionWarning::Kind::SetFromQuery, std::move(names), file});
  return static_cast<int>(warnings_.size() - 1);
}

void SessionWatcher::repeated(int tag, std::int64_t file) {
  SessionWarning& w = warnings_[static_cast<std::size_t>(tag)];
  if (w.first < 0) w.first = file;
  w.last = file;
}

void SessionWatcher::forget(std::string_view name, bool prepared) {
  std::erase_if(objects_, [&](const SessionObject& o) {
    return o.prepared == prepared && sql::equalsIgnoringCase(name, o.lowerName);
  });
}

// Making a name again retires the earlier object, so later uses count towards the new warning
// while the old one keeps its range.
void SessionWatcher::make(std::string_view name, bool prepared, std::int64_t file) {
  forget(name, prepared);
  warnings_.push_back(
      {prepared ? SessionWarning::Kind::PreparedStatement : SessionWarning::Kind::TemporaryTable,
       std::string(name), file});
  objects_.push_back({sql::asciiLower(name), prepared, warnings_.size() - 1});
}

void SessionWatcher::follow(const sql::QueryPart& qp, std::int64_t file) {
  const sql::PartDescription& d = qp.description;
  const std::vector<std::string>& names = d.sessionObjects();
  // Uses are matched before the switch changes the objects, so a part is compared with what
  // existed before it. names[0] is read here only for an Executes step.
  for (const SessionObject& o : objects_) {
    SessionWarning& w = warnings_[o.warning];
    const bool uses = o.prepared ? d.sessionObject == sql::SessionObjectStep::Executes &&
                                       sql::equalsIgnoringCase(names[0], o.lowerName)
                                 : sql::namesTable(qp, o.lowerName);
    // For a table made in file 2 and used in files 2, 4 and 7, first becomes 4 and last 7.
    if (w.origin == file || !uses) continue;
    if (w.first < 0) w.first = file;
    w.last = file;
  }
  switch (d.sessionObject) {
    case sql::SessionObjectStep::MakesTable:
      make(names[0], false, file);
      break;
    case sql::SessionObjectStep::DropsTables:
      for (const std::string& name : names) forget(name, false);
      break;
    case sql::SessionObjectStep::Prepares:
      make(names[0], true, file);
      break;
    case sql::SessionObjectStep::DropsPrepared:
      forget(names[0], true);
      break;
    case sql::SessionObjectStep::Executes:
    case sql::SessionObjectStep::None:
      break;
  }
}

std::vector<SessionWarning> SessionWatcher::warnings() const {
  std::vector<SessionWarning> out;
  for (const SessionWarning& w : warnings_) {
    if (w.first >= 0) out.push_back(w);
  }
  return out;
}

}  // namespace halvorix::split
