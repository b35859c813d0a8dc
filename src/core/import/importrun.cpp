/*
 * Runs one import from start to end: it reads the part set and its saved state, opens either a web
 * tool or a database client, picks the first part to send, checks the sizes, then sends the parts
 * one by one. The state file carries the result between runs: a part is marked Sending before its
 * upload and gets its final mark, or loses the mark, once the answer is known. Errors come back as
 * an ImportOutcome that says how the run ended, with the counts so far.
 */
#include "core/import/importrun.h"

#include <fstream>
#include <sstream>

#include "core/import/importstate.h"

namespace halvorix::import {

namespace {

ImportOutcome failed(ImportEnd end, std::string message, std::int64_t imported = 0,
                     std::int64_t skipped = 0) {
  return ImportOutcome{end, imported, skipped, std::move(message)};
}

// The end at `part`, which was refused or may be partly imported.
ImportOutcome failedAt(const SetPart& part, ImportEnd end, std::string message,
                       std::int64_t imported = 0, std::int64_t skipped = 0) {
  return ImportOutcome{end, imported, skipped, std::move(message), part.number};
}

// A part size to split again with: the limit less a margin for the form's other fields.
std::string splitSizeFor(std::int64_t limit) {
  const std::int64_t kib = (limit - 4096) / 1024;
  // A limit of 2097152 bytes leaves 2093056, which is 2044 KiB and gives 2044K; only a whole
  // number of MiB is written with M, so 2101248 gives 2M.
  return kib >= 1024 && kib % 1024 == 0 ? std::to_string(kib / 1024) + "M"
                                        : std::to_string(kib) + "K";
}

Result<std::string> readPart(const SetPart& part) {
  std::ifstream in(part.path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return Error(Errc::Io, "Can't read the part " + part.path + ": check its permissions.");
  std::string text = std::move(bytes).str();
  // The recorded size is also what the limit check and the progress total are computed from, so a
  // file of another length stops the run before it is marked or sent.
  if (static_cast<std::int64_t>(text.size()) != part.size)
    return Error(Errc::Usage, "The part " + part.path +
                                  " changed since the split wrote it: split the dump again.");
  return text;
}

}  // namespace

ImportOutcome runImport(const ImportRequest& request, ImportReports& reports,
                        const std::atomic<bool>& cancel, const std::atomic<bool>& abortUpload) {
  if (!request.client) {
    if (auto bad = checkConnection(request.connection))
      return failed(ImportEnd::Failed, bad->message());
  }
  auto set = readPartSet(request.folder, request.setName);
  if (!set) return failed(ImportEnd::Failed, set.error().message());

  // Built from the name the set reports, as request.setName may be empty.
  ImportState state(set->folder, set->name);
  if (auto bad = state.load()) return failed(ImportEnd::Failed, bad->message());

  // Set once the parts go out: how far they have come, and the part being sent.
  std::optional<ImportProgress> progress;
  // Non-null only while importPart runs. The session's progress callback reads it to tell a part's
  // upload from the login and limit requests, and stays silent for those.
  const SetPart* uploading = nullptr;
  // Declared after progress and uploading, which its callback captures by reference, and before
  // the tool opened on it: locals are destroyed in reverse order, so each outlives its user.
  std::unique_ptr<HttpSession> session;
  Result<std::unique_ptr<ImportTool>> tool = Error(Errc::Other, "");
  std::string target;
  if (request.client) {
    tool = openClientTool(*request.client, abortUpload);
    target = describeClient(*request.client, request.login.database);
  } else {
    session = std::make_unique<HttpSession>(request.connection);
    session->setCancel(&abortUpload);
    session->setProgress([&](std::int64_t sent, std::int64_t total) {
      if (!progress || !uploading) return;
      progress->partUploading(uploading->size, sent, total);
      reports.progress(*progress);
    });
    tool = openWebTool(*session, request.tool);
    // Saved in the state file and later compared as plain text, so the credentials are taken out
    // first and a missing database becomes a dash. Another spelling of the same address counts as
    // another target.
    target = HttpSession::withoutCredentials(request.connection.url) + " " +
             (request.login.database.empty() ? "-" : request.login.database);
  }
  if (!tool) return failed(ImportEnd::Failed, tool.error().message());

  // Where to begin: after the last part imported into this target, unless told.
  const auto& parts = set->parts;
  std::int64_t first = 0;
  // An explicit part number bypasses the saved marks altogether, which is how a user gets past a
  // part left as Sending. The number is looked up, not used as an index.
  if (request.from) {
    first = -1;
    for (std::size_t i = 0; i < parts.size(); ++i)
      if (parts[i].number == *request.from) first = static_cast<std::int64_t>(i);
    if (first < 0) {
      return failed(ImportEnd::Failed, "The set " + set->name + " has no part " +
                                           std::to_string(*request.from) +
                                           ": give --from with a part's number from 0 to " +
                                           std::to_string(parts.back().number) + ".");
    }
  } else {
    // Counts the imported parts from the start of the set. With parts 0 to 2 imported and part 3
    // refused, first ends at 3.
    while (first < static_cast<std::int64_t>(parts.size())) {
      const auto* e = state.find(parts[static_cast<std::size_t>(first)].fileName);
      if (e == nullptr) break;
      const SetPart& p = parts[static_cast<std::size_t>(first)];
      if (e->target != target) {
        return failed(ImportEnd::Failed,
                      "An earlier import sent " + p.fileName + " to " + e->target + ", not to " +
                          target + " (" + state.path() +
                          "): to import the whole set there as well, give --from 0.");
      }
      if (e->mark == ImportState::Mark::Refused) break;  // sent again once its cause is fixed
      // Whether the statements ran can't be told from here, and sending them again could apply
      // them twice, so the user has to choose.
      if (e->mark == ImportState::Mark::Sending) {
        return failedAt(
            p, ImportEnd::MaybePartial,
            "The upload of " + p.fileName +
                " got no answer in an earlier run: it may be "
                "partly imported. Check in the database whether its statements took effect (its "
                "last table's rows); then give --from " +
                std::to_string(p.number) + " to send it again, or --from " +
                std::to_string(p.number + 1) + " to go on after it.");
      }
      ++first;
    }
    if (first == static_cast<std::int64_t>(parts.size())) {
      return ImportOutcome{ImportEnd::Done, 0, first, {}};
    }
  }

  if (auto bad = (*tool)->logIn(request.login)) return failed(ImportEnd::Failed, bad->message());
  auto limit = (*tool)->uploadLimit();
  if (!limit) return failed(ImportEnd::Failed, limit.error().message());
  // Goes through all the remaining parts before the first upload, so a part too large near the end
  // can't stop an import halfway. A part exactly as large as the limit passes.
  for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i) {
    if (parts[i].size > *limit) {
      return failed(ImportEnd::Failed, "The part " + parts[i].fileName + " holds " +
                                           std::to_string(parts[i].size) +
                                           " bytes, more than the " + std::to_string(*limit) +
                                           " bytes " + toolName((*tool)->kind()) +
                                           " takes: nothing was imported. Split the dump "
                                           "again with -s " +
                                           splitSizeFor(*limit) + ".");
    }
  }
  std::int64_t bytesToSend = 0;
  for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i)
    bytesToSend += parts[i].size;
  // The clock starts after the login and the limit check, so their time doesn't lower the measured
  // rate.
  progress.emplace(static_cast<std::int64_t>(parts.size()) - first, bytesToSend,
                   ImportProgress::Clock::now());
  reports.started((*tool)->kind(), *set, first);

  ImportOutcome outcome;
  outcome.skipped = first;
  for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i) {
    const SetPart& part = parts[i];
    // Looked at only between parts; an upload under way is stopped through abortUpload and then
    // comes back as a failed answer below.
    if (cancel.load()) {
      return failed(ImportEnd::Canceled,
                    "The import was stopped before " + part.fileName +
                        "; the parts before it are "
                        "imported. Run it again to go on with " +
                        part.fileName + ".",
                    outcome.imported, outcome.skipped);
    }
    // Read before the mark is written, so an unreadable part leaves the state as it was.
    auto bytes = readPart(part);
    if (!bytes)
      return failed(ImportEnd::Failed, bytes.error().message(), outcome.imported, outcome.skipped);
    reports.partStarted(part, static_cast<std::int64_t>(i),
                        static_cast<std::int64_t>(parts.size()));
    // Marked before it is sent: a run killed during the upload leaves the mark that says so.
    if (auto bad = state.mark(part.fileName, ImportState::Mark::Sending, part.size, target))
      return failed(ImportEnd::Failed, bad->message(), outcome.imported, outcome.skipped);
    uploading = &part;
    auto answer = (*tool)->importPart(part.fileName, *bytes);
    uploading = nullptr;
    if (!answer) {
      if ((*tool)->sentNothing()) {
        // Nothing of the part reached the server: the next run sends it without being told.
        (void)state.forget(part.fileName);
        return failed(ImportEnd::Failed,
                      answer.error().message() + " Nothing of " + part.fileName +
                          " was sent; the parts before it are imported.",
                      outcome.imported, outcome.skipped);
      }
      // The Sending mark stays on disk, so a later run without --from stops at this part.
      return failedAt(
          part, ImportEnd::MaybePartial,
          answer.error().message() + " " + part.fileName +
              " may be partly imported: check "
              "in the database whether its statements took effect, then run the import again "
              "with --from " +
              std::to_string(part.number) + " to send it again, or --from " +
              std::to_string(part.number + 1) + " to go on after it.",
          outcome.imported, outcome.skipped);
    }
    if (!answer->imported) {
      (void)state.mark(part.fileName, ImportState::Mark::Refused, part.size, target);
      return failedAt(part, ImportEnd::PartRefused,
                      toolName((*tool)->kind()) + std::string(" refused ") + part.fileName + ": " +
                          answer->message +
                          ". The parts before it are imported; the statements of " + part.fileName +
                          " before the failing one may have taken effect. Fix the cause, "
                          "then run the import again: it goes on with " +
                          part.fileName + ".",
                      outcome.imported, outcome.skipped);
    }
    // Replaces Sending. If this write fails, the disk still says Sending and the next run asks
    // about the part instead of sending it again.
    if (auto bad = state.mark(part.fileName, ImportState::Mark::Imported, part.size, target))
      return failed(ImportEnd::Failed, bad->message(), outcome.imported, outcome.skipped);
    ++outcome.imported;
    progress->partDone(part.size);
    reports.partImported(part, answer->message);
    reports.progress(*progress);
  }
  return outcome;
}

}  // namespace halvorix::import
