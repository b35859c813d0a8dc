#pragma once

// Whether the part files of a split keep what the dump runs, read by the rules alone.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/split/placement.h"
#include "core/sql/ridingcommands.h"
#include "core/sql/statementkind.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test::testing {
// A dump of unique statements: SET, USE, plain queries, multi-row INSERTs (some with a finishing
// clause), a DELIMITER block, line comments.
inline std::string generateDump(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string d;
  int id = 0;
  const int statements = 5 + pick(40);
  for (int s = 0; s < statements; ++s) {
    ++id;
    const std::string k = std::to_string(id);
    switch (pick(7)) {
      case 0:
        d += "SET @v" + k + "=" + k + ";\n";
        break;
      case 1:
        d += "USE db" + k + ";\n";
        break;
      case 2:
        d += "SELECT '" +
             std::string(static_cast<std::size_t>(pick(3) == 0 ? pick(600) : pick(40)), 'q') + k +
             "';\n";
        break;
      case 3:
        d += "-- comment " + k + "\n";
        break;
      case 4:
        d += "DELIMITER ;;\nCREATE PROCEDURE p" + k + "() BEGIN SELECT " + k +
             "; SET @x=1; END ;;\nDELIMITER ;\n";
        break;
      default: {
        d += "INSERT INTO t" + k + " VALUES ";
        const int rows = 1 + pick(12);
        for (int r = 0; r < rows; ++r) {
          const int len = pick(4) == 0 ? pick(500) : pick(60);
          d += "(" + k + "," + std::to_string(r) + ",'" +
               std::string(static_cast<std::size_t>(len), 'r') + "')";
          if (r + 1 < rows) d += pick(2) ? ",\n" : ",";
        }
        d += pick(3) == 0 ? " ON DUPLICATE KEY UPDATE c" + k + "=VALUES(c" + k + ");\n" : ";\n";
      }
    }
  }
  return d;
}

// What is wrong with the part files that a split of `dump` at `maxSize` wrote, or "" when nothing
// is. `complete`: the run ended without an error, so the files must carry the whole dump; after an
// error the checks apply to the files written. The files must:
// - continue the dump, each where the one before stopped, with whole parts in the dump's order;
//   only a row that ends a file (or, in a broken dump, its statement) may have its «,» turned
//   into «;», or its statement's finishing clause appended on a line of its own;
// - after the first, begin with a preamble of SET, USE, DELIMITER, sandbox and INSERT-head parts,
//   each taken from a part of the same kind that came earlier in the dump (or is the file's first),
//   less the client commands that ride inside it;
// - not end inside a statement: not with a row's «,», not with a head that waits for its rows
//   (unless a failed run's dump broke off after a second head that followed the first);
// - exceed the maximum only with a single part that cannot go alone (with the preamble, a head
//   with its first row, a row with what the statement goes on with after it), or with a finishing
//   clause longer than the reserve that its file kept (the longest clause before it, at least
//   clauseReserve, the spare size alone when it does not fit in a file).
inline std::string splitFilesProblem(const std::string& dump, const std::vector<std::string>& files,
                                     std::uint64_t maxSize, bool complete) {
  MaybeError dumpErr;
  std::vector<QueryPart> want;
  // The run tells the dialect by the dump's first block.
  const Dialect dumpDialect = dialectOf(std::string_view(dump).substr(0, 64 * 1024));
  {
    input::StringByteSource src(dump);
    want = readParts(src, &dumpErr, dumpDialect);
  }
  // The line ending after the dump's last part, which the last file keeps when that part ends
  // without one (a row's «;»).
  std::string ending;
  if (!want.empty() && want.back().type == QueryPartType::End) {
    const std::string& after = want.back().text();
    if (after.find('\n') != std::string::npos) ending = after.substr(0, after.find('\n') + 1);
    want.pop_back();
  }
  if (complete && dumpErr) return "the split succeeded, but the dump fails: " + dumpErr->message();
  // Whether the dump opens a transaction, which a file that ends inside it commits.
  const bool implicitCommits = dumpDialect != Dialect::SQLite;
  const bool transactions = std::any_of(want.begin(), want.end(), [&](const QueryPart& p) {
    const TransactionEffect e = transactionEffectOf(p, implicitCommits);
    return e == TransactionEffect::Begin || e == TransactionEffect::AutocommitOff;
  });
  const auto lastSolidToken = [](const QueryPart& p) -> const QueryPart::TokenSpan* {
    for (std::size_t t = p.tokens.size(); t-- > 0;) {
      if (p.tokens[t].type != TokenType::Whitespace) return &p.tokens[t];
    }
    return nullptr;
  };
  // A head whose rows follow: it ends with VALUES.
  const auto isOpenHead = [&](const QueryPart& p) {
    const QueryPart::TokenSpan* last = lastSolidToken(p);
    return p.type == QueryPartType::InsertHead && last != nullptr &&
           last->type == TokenType::Values;
  };
  // Whether `b` must stay in the file of `a`, the part before it.
  const auto glued = [&](const QueryPart& a, const QueryPart& b) {
    if (b.type == QueryPartType::FinishingClause) return true;
    if (isOpenHead(a)) return true;  // a head never ends a file
    return a.type == QueryPartType::Row && !a.tokens.empty() &&
           a.tokens.back().type != TokenType::Comma &&
           a.tokens.back().type != TokenType::Terminator;
  };
  // The text of a part without the whitespace around it and its terminator.
  const auto core = [](const QueryPart& p) {
    std::size_t b = 0, e = p.tokens.size();
    while (b < e && p.tokens[b].type == TokenType::Whitespace) ++b;
    while (e > b && (p.tokens[e - 1].type == TokenType::Whitespace ||
                     p.tokens[e - 1].type == TokenType::Terminator)) {
      --e;
    }
    if (b == e) return std::string();
    std::string text = p.text().substr(
        p.tokens[b].begin, p.tokens[e - 1].begin + p.tokens[e - 1].size - p.tokens[b].begin);
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string::npos) {
      text.pop_back();
    }
    return text;
  };
  // The reserve in force while the rows before clause f were placed: the longest clause before
  // it, at least the spare size; the spare size alone when that clause does not fit in a file.
  const auto reserveBefore = [&](std::size_t f) {
    const auto spare = static_cast<std::size_t>(clauseReserve);
    std::size_t reserve = spare;
    for (std::size_t x = 0; x < f; ++x) {
      if (want[x].type == QueryPartType::FinishingClause)
        reserve = std::max(reserve, want[x].size());
    }
    return reserve < maxSize ? reserve : spare;
  };

  // The first part of the dump of the same kind as the preamble part `pre` that holds its core;
  // want.size() when none does. Remembered, as every file repeats much the same preamble.
  std::map<std::pair<QueryPartType, std::string>, std::size_t> givers;
  const auto firstGiver = [&](const QueryPart& pre) {
    const auto key = std::make_pair(pre.type, core(pre));
    const auto known = givers.find(key);
    if (known != givers.end()) return known->second;
    // A client command riding inside the dump's statement runs once: the preamble repeats the
    // statement without it.
    const auto gives = [&](const QueryPart& p) {
      if (p.type != key.first) return false;
      if (p.text().find(key.second) != std::string::npos) return true;
      const RidingCommands riding = cutRidingCommands(p, false);
      return riding.outcome == RidingCommands::Outcome::Cut &&
             riding.part.text().find(key.second) != std::string::npos;
    };
    std::size_t x = 0;
    while (x < want.size() && !gives(want[x])) ++x;
    givers.emplace(key, x);
    return x;
  };

  struct match {
    std::size_t next = 0;  // the dump's part after the file's last, 0 when the file does not match
    std::size_t clause = std::string::npos;  // the finishing clause appended after the last row
  };
  std::set<std::size_t> reach = {0};  // where the dump may go on, after the files checked so far
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string where = "file " + std::to_string(k) + " (" + std::to_string(files[k].size()) +
                              " bytes, maximum " + std::to_string(maxSize) + "):\n" + files[k] +
                              "\n";
    // A file that ends inside the dump's transaction commits it (on a line of its own), and the
    // next begins it again: the file is matched with and without that line.
    std::vector<std::string> variants = {files[k]};
    if (transactions) {
      const std::string& f = files[k];
      const std::size_t line = f.size() < 2 ? 0 : f.rfind('\n', f.size() - 2) + 1;
      if (!f.empty() && f.back() == '\n' && f.compare(line, 6, "COMMIT") == 0 &&
          f.find_first_of(" \t", line) > f.size() - 1) {
        variants.push_back(f.substr(0, line));
        if (line > 0) variants.push_back(f.substr(0, line - 1));
      }
    }
    std::set<std::size_t> nextReach;
    std::string problem;
    for (const std::string& file : variants) {
      // Read as the dump is read, whatever the file's own beginning would suggest.
      const std::vector<QueryPart> got = partsOf(file, nullptr, dumpDialect);
      if (!got.empty() && got.back().type == QueryPartType::Row &&
          got.back().tokens.back().type == TokenType::Comma) {
        problem = "a file ends with a row's comma: " + where;
        continue;
      }
      // Only a failed run's last file may: where the dump breaks off after a head that followed a
      // head, the second goes with the first rather than leave it bare.
      const bool headAfterHead = got.size() >= 2 && isOpenHead(got[got.size() - 2]);
      if (!got.empty() && isOpenHead(got.back()) &&
          (complete || k + 1 < files.size() || !headAfterHead)) {
        problem = "a file ends with a bare head: " + where;
        continue;
      }
      if (file.empty()) {
        if (k == 0 && files.size() == 1 && (want.empty() || !complete)) return "";
        if (problem.empty()) problem = "an empty file: " + where;
        continue;
      }
      for (const std::size_t i : reach) {
        // Matches the file from `p` on against the dump's parts from i on.
        const auto matchFrom = [&](std::size_t p) {
          match m;
          std::size_t j = i;
          while (p < file.size()) {
            if (j >= want.size()) {
              const bool kept = k + 1 == files.size() && !ending.empty() && file[p - 1] != '\n' &&
                                file.compare(p, std::string::npos, ending) == 0;
              if (!kept) return match{};
              break;
            }
            const std::string& w = want[j].text();
            if (file.compare(p, w.size(), w) == 0) {
              p += w.size();
              ++j;
              continue;
            }
            // A row that ends its file: its comma became «;», or the statement's clause follows.
            if (want[j].type != QueryPartType::Row || w.back() != ',') return match{};
            const std::string row = w.substr(0, w.size() - 1);
            if (file.compare(p, std::string::npos, row + ";") == 0) return match{j + 1};
            // So does a row after which a broken dump has no row nor clause.
            const bool statementEnds =
                j + 1 == want.size() || (want[j + 1].type != QueryPartType::Row &&
                                         want[j + 1].type != QueryPartType::FinishingClause);
            if (statementEnds && file.compare(p, w.size(), row + ";") == 0) {
              p += w.size();
              ++j;
              continue;
            }
            std::size_t f = j;
            while (f < want.size() && want[f].type == QueryPartType::Row) ++f;
            if (f < want.size() && want[f].type == QueryPartType::FinishingClause &&
                file.compare(p, std::string::npos, row + "\n" + want[f].text()) == 0) {
              return match{j + 1, f};
            }
            return match{};
          }
          m.next = j;
          return m;
        };
        // Where the body may begin: at 0 in the first file; after the preamble, at the first part's
        // text (less its last byte, a comma perhaps turned into «;») in the others.
        std::vector<std::size_t> starts;
        if (k == 0) {
          starts.push_back(0);
        } else if (i < want.size()) {
          const std::string head = want[i].text().substr(0, want[i].size() - 1);
          for (std::size_t p = file.find(head); p != std::string::npos;
               p = file.find(head, p + 1)) {
            starts.push_back(p);
          }
        }
        for (const std::size_t bodyStart : starts) {
          const match m = matchFrom(bodyStart);
          if (m.next <= i) continue;
          std::string why;
          MaybeError preambleErr;
          const std::vector<QueryPart> preamble =
              partsOf(file.substr(0, bodyStart), &preambleErr, dumpDialect);
          if (preambleErr) continue;  // the body cannot begin inside a quoted text
          for (const QueryPart& pre : preamble) {
            const auto t = pre.type;
            // The transaction that the file before committed, begun again.
            if (transactions && t == QueryPartType::Statement &&
                transactionEffectOf(pre, implicitCommits) == TransactionEffect::Begin) {
              continue;
            }
            if (t != QueryPartType::Set && t != QueryPartType::Use &&
                t != QueryPartType::Delimiter && t != QueryPartType::InsertHead &&
                t != QueryPartType::Sandbox) {
              why = "not a preamble part: «" + pre.text() + "» in ";
              break;
            }
            // The file's first part may itself be the USE that its preamble repeats.
            const bool earlier = firstGiver(pre) <= i;
            if (!earlier) {
              why = "a preamble part that no earlier part of the dump gives: «" + pre.text() +
                    "» in ";
              break;
            }
          }
          if (why.empty() && file.size() > maxSize) {
            // Units: runs of parts that must stay together.
            std::size_t units = 1;
            bool gluedTail = false;  // the last unit is a row with what its statement goes on with
            bool longClause =
                m.clause != std::string::npos && want[m.clause].size() > reserveBefore(m.clause);
            for (std::size_t x = i + 1; x < m.next; ++x) {
              if (want[x].type == QueryPartType::FinishingClause &&
                  want[x].size() > reserveBefore(x)) {
                longClause = true;
              }
              if (!glued(want[x - 1], want[x])) {
                ++units;
                gluedTail = false;
              } else if (want[x - 1].type == QueryPartType::Row &&
                         want[x].type != QueryPartType::FinishingClause) {
                gluedTail = true;
              }
            }
            if (units > 1 && !longClause && !gluedTail) why = "a file over the maximum: ";
          }
          if (why.empty()) {
            nextReach.insert(m.next);
          } else {
            problem = why + where;
          }
        }
      }
    }
    if (nextReach.empty()) {
      return problem.empty() ? "the file does not continue the dump: " + where : problem;
    }
    reach = std::move(nextReach);
  }
  if (complete && !reach.count(want.size())) return "the files lack the end of the dump";
  return "";
}

// What is wrong with the part files of a PostgreSQL dump, or an empty text. Every file must read
// alone by psql's rules to its end: outside quoted texts, dollar quotes, COPY data and an INSERT
// (but a failed run's last one, where the dump breaks off inside such data or INSERT: its remains
// stand there as the dump has them), with a line feed last, each \unrestrict after its \restrict
// (when the dump's are).
// What the files run once (statements, INSERT rows, COPY data lines), left of what a file repeats
// or adds to run alone (settings, psql's commands, INSERT and COPY heads, transaction and
// large-object control), must be the dump's, in its order: nothing lost, doubled or altered. Files
// over the maximum are checked by the run's own list of oversized parts.
inline std::string psqlFilesProblem(const std::string& dump, const std::vector<std::string>& files,
                                    bool complete) {
  // Trims whitespace, and of a row its «,» or «;» and the end-of-data line «\.».
  const auto body = [](const QueryPart& p) {
    std::string_view t = p.text();
    if (p.copy && p.type == QueryPartType::Row) {
      if (!p.tokens.empty() && p.tokens.back().type == TokenType::Terminator) {
        t = t.substr(0, p.tokens.back().begin);
      }
      // A line that the dump breaks off in is sent as its file ends it, with a line feed.
      if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
      return std::string(t);
    }
    t = trimBlanks(t);
    if (p.type == QueryPartType::Row && !t.empty() && (t.back() == ',' || t.back() == ';')) {
      t.remove_suffix(1);
    }
    return std::string(trimBlanks(t));
  };
  // Whether a part is run once: its body goes in the sequence compared.
  const auto once = [](const QueryPart& p) {
    switch (p.type) {
      case QueryPartType::Row:
        return true;
      case QueryPartType::Statement: {
        // A statement that sets psql's variables from its result («\gset») is replayed like a
        // setting, with a warning.
        if (p.clientCommand || p.text().find("\\gset") != std::string::npos) return false;
        // A comment alone (they nest), ended by «;» or never closed: no statement.
        const std::string_view t = trimBlanks(p.text());
        if (t.starts_with("/*")) {
          int depth = 0;
          std::size_t k = 0;
          for (; k + 1 < t.size(); ++k) {
            if (t.compare(k, 2, "/*") == 0) {
              ++depth;
              ++k;
            } else if (t.compare(k, 2, "*/") == 0) {
              ++k;
              if (--depth == 0) break;
            }
          }
          if (depth > 0) return false;
          const std::string_view rest = trimBlanks(t.substr(k + 1));
          if (rest.empty() || rest[0] == ';') return false;
        }
        const LeadingWords w = leadingWordsOf(p);
        if (w.count == 0) return false;
        const std::string first = asciiLower(w.words[0]);
        if (first == "begin" || first == "commit" || first == "end" || first == "rollback") {
          return false;
        }
        if (first == "select" && w.count > 1) {
          const std::string f = asciiLower(w.words[1]);
          if (f.find("lo_open") != std::string::npos || f.find("lo_close") != std::string::npos ||
              f.find("lo_lseek64") != std::string::npos) {
            return false;
          }
        }
        return true;
      }
      default:
        return false;
    }
  };
  std::vector<std::string> want, got;
  MaybeError dumpErr;
  bool dumpEndsInsideInsert = false, dumpEndsInsideCopy = false;
  bool dumpUnpaired = false;  // the dump has an \unrestrict without its \restrict
  {
    input::StringByteSource src(dump);
    Scanner scanner(src);
    Parser parser(scanner, Dialect::PostgreSQL);
    bool restricted = false;
    for (QueryPart p; !(dumpErr = parser.parseNext(p)) && p.type != QueryPartType::End;) {
      if (p.size() == 0) {
        dumpErr = Error("a part without text: the reader stands still");
        break;
      }
      if (p.type == QueryPartType::Restrict) restricted = true;
      if (p.type == QueryPartType::Unrestrict) {
        dumpUnpaired |= !restricted;
        restricted = false;
      }
      if (once(p)) want.push_back(body(p));
    }
    dumpEndsInsideInsert = parser.endsInsideInsert();
    dumpEndsInsideCopy = parser.endsInsideCopy();
  }
  if (complete && dumpErr) return "the split succeeded, but the dump fails: " + dumpErr->message();
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    const std::string where = "file " + std::to_string(k) + ":\n" + file + "\n";
    if (file.empty() || file.back() != '\n')
      return "a file that does not end with a line feed: " + where;
    input::StringByteSource src(file);
    Scanner scanner(src);
    Parser parser(scanner, Dialect::PostgreSQL);
    bool restricted = false;
    for (;;) {
      QueryPart p;
      if (auto err = parser.parseNext(p))
        return "a file that does not read alone: " + err->message() + " in " + where;
      if (p.type == QueryPartType::End) break;
      if (p.type == QueryPartType::Restrict) restricted = true;
      if (p.type == QueryPartType::Unrestrict) {
        if (!restricted && !dumpUnpaired) return "\\unrestrict without its \\restrict: " + where;
        restricted = false;
      }
      if (once(p)) got.push_back(body(p));
    }
    if (parser.endsInsideCopy() && (complete || k + 1 < files.size() || !dumpEndsInsideCopy))
      return "a file that ends inside COPY data: " + where;
    // Only where the dump breaks off after a head that the file already holds: the remains go
    // with it rather than leave the head bare, and the run fails.
    if (parser.endsInsideInsert() && (complete || k + 1 < files.size() || !dumpEndsInsideInsert))
      return "a file that ends inside an INSERT: " + where;
  }
  // A failed run's files hold the beginning of the dump; where the dump breaks off inside an
  // INSERT, the rows before the break end it, which may read otherwise as a statement of their
  // own (values that do not read as rows): the last may hold the dump's part in more.
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const bool lastDiffers = !complete && i + 1 == got.size() && i < want.size() &&
                           got[i].find(want[i]) != std::string::npos;
  if (complete ? got != want : (got.size() > want.size() || (i < got.size() && !lastDiffers))) {
    return "the files run otherwise than the dump, at its part " + std::to_string(i) + " of " +
           std::to_string(want.size()) + " (the files give " + std::to_string(got.size()) + "): «" +
           (i < want.size() ? want[i] : std::string()) + "» / «" +
           (i < got.size() ? got[i] : std::string()) + "»";
  }
  return "";
}

}  // namespace halvorix::test::testing
