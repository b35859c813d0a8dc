#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sql/querypart.h"

namespace halvorix::split {

// What a part file runs otherwise than the dump's one session would: a variable set from a query
// that later files set again from the data as it stands then, or a temporary table or prepared
// statement that later files use though their session never made it.
struct SessionWarning {
  enum class Kind : std::uint8_t {
    SetFromQuery,       // `name`: the variables, «@a, @b»
    TemporaryTable,     // `name`: the table
    PreparedStatement,  // `name`: the statement
  };
  Kind kind;
  std::string name;
  std::int64_t origin;  // the file that sets or makes it
  // The later files that set it again (in their preamble) or use it.
  std::int64_t first = -1;
  std::int64_t last = -1;
};

// Watches for what later part files run otherwise than the dump's one session would: the
// statements that set variables from a query, which the preambles of later files repeat, and the
// temporary tables and prepared statements that a file makes and later files use though their
// sessions never made them. The placement tells it what each file repeats and holds.
class SessionWatcher {
 public:
  // A statement of file `file` sets `names` from a query: the tag by which the preambles that
  // repeat it are noted.
  int setFromQuery(std::string names, std::int64_t file);
  // The preamble of file `file` repeats the statement tagged `tag`.
  void repeated(int tag, std::int64_t file);
  // Part `qp`, written to file `file`: a use of the session's objects, or a step that makes or
  // drops one (by its description).
  void follow(const sql::QueryPart& qp, std::int64_t file);
  // Whether the session holds objects that later parts may use: every part is then followed.
  bool holdsObjects() const noexcept { return !objects_.empty(); }
  // The warnings of files that run otherwise, in the order the dump came.
  std::vector<SessionWarning> warnings() const;

 private:
  struct SessionObject {
    std::string lowerName;
    bool prepared;
    std::size_t warning;  // in warnings_
  };
  void forget(std::string_view name, bool prepared);
  void make(std::string_view name, bool prepared, std::int64_t file);

  std::vector<SessionObject> objects_;
  std::vector<SessionWarning> warnings_;
};

}  // namespace halvorix::split
