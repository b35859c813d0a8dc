#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "errors/error.h"

namespace halvorix::import {

// What an import did with each part of a set, kept in the set's folder beside its manifest
// («.halvorix-import-<name>.state») so that a later run goes on where it stopped. It holds where
// each part went (the tool's address without any user or password, and the database) and when;
// never a secret.
class ImportState {
 public:
  // Sending: the upload began and no answer came (the part may be partly imported); Refused: the
  // tool answered with an error; Imported: the tool said it ran the whole part.
  enum class Mark { Sending, Refused, Imported };
  struct Entry {
    Mark mark = Mark::Sending;
    std::int64_t size = 0;
    std::int64_t when = 0;  // seconds since the epoch
    std::string target;     // «<address> <database>»
  };

  ImportState(const std::string& folder, const std::string& setName);

  // Reads the state an earlier run left; none is an empty state.
  [[nodiscard]] MaybeError load();
  // Marks a part and writes the whole state to disk before returning (replaced atomically).
  [[nodiscard]] MaybeError mark(const std::string& fileName, Mark mark, std::int64_t size,
                                const std::string& target);

  // Forgets a part: nothing of it reached the server.
  [[nodiscard]] MaybeError forget(const std::string& fileName);

  const Entry* find(const std::string& fileName) const;
  const std::string& path() const noexcept { return path_; }

 private:
  [[nodiscard]] MaybeError save() const;

  std::string folder_;
  std::string path_;
  std::map<std::string, Entry> entries_;
};

}  // namespace halvorix::import
