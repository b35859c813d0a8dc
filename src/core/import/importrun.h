#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/import/clienttool.h"
#include "core/import/httpsession.h"
#include "core/import/importprogress.h"
#include "core/import/partset.h"
#include "core/import/webtool.h"
#include "errors/error.h"

namespace halvorix::import {

// What an import is asked to do.
struct ImportRequest {
  std::string folder;
  std::string setName;  // "" when the folder holds one set
  // The web tool's address, or, when `client` is given, the database's own client instead.
  Connection connection;
  std::optional<ClientConnection> client;
  std::optional<ToolKind> tool;  // none: recognised from the login page
  Login login;
  // Send the parts from this number on, also those an earlier run imported; none: go on after the
  // last part imported.
  std::optional<std::int64_t> from;
};

// What an import tells while it runs, on the thread that runs it.
class ImportReports {
 public:
  virtual ~ImportReports() = default;
  virtual void started(ToolKind tool, const PartSet& set, std::int64_t first) = 0;
  virtual void partStarted(const SetPart& part, std::int64_t index, std::int64_t count) = 0;
  // As a part's upload goes on, and after each part imported.
  virtual void progress(const ImportProgress& progress) = 0;
  virtual void partImported(const SetPart& part, const std::string& message) = 0;
};

// How an import ended, for the callers that act on it.
enum class ImportEnd {
  Done,          // every part is in
  Failed,        // nothing was changed by the failing step (a login, a limit, a file)
  PartRefused,   // the tool answered a part with an error: the parts before it are in
  MaybePartial,  // a part's upload got no answer: it may be partly imported
  Canceled,      // stopped between parts: the parts before are in
};

struct ImportOutcome {
  ImportEnd end = ImportEnd::Done;
  std::int64_t imported = 0;  // parts imported by this run
  std::int64_t skipped = 0;   // parts an earlier run had imported
  // For everything but Done: what happened and what to do, in a sentence or two.
  std::string message;
  // PartRefused and MaybePartial: the number of the part that was refused or may be partial.
  std::int64_t part = -1;
};

// Imports the set: checks every part against the tool's upload limit before the first upload,
// then sends the parts in order, recording each in the set's ImportState. `cancel` set once stops
// between parts; `abortUpload` set stops the upload under way.
ImportOutcome runImport(const ImportRequest& request, ImportReports& reports,
                        const std::atomic<bool>& cancel, const std::atomic<bool>& abortUpload);

}  // namespace halvorix::import
