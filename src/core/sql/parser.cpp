#include "core/sql/parser.h"

namespace halvorix::core {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}

// «!40101» or «M!100101»: the rest of a versioned comment opener after «/*».
bool isVersionMark(std::string_view s) {
  if (!s.empty() && s[0] == 'M') s.remove_prefix(1);
  if (s.size() < 2 || s[0] != '!') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

constexpr std::string_view sandboxLineRest = "*M!999999\\-";

}  // namespace

std::string_view delimiterOfCommand(std::string_view rest) {
  std::size_t b = 0;
  while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t' && rest[e] != '\r' &&
         rest[e] != '\n') {
    ++e;
  }
  return rest.substr(b, e - b);
}

std::unique_ptr<parser> newParser(scanner& s) { return std::make_unique<parser>(s); }

MaybeError parser::scan(queryPart& part, tokenType& type) {
  if (hasUnreadToken) {
    hasUnreadToken = false;
    type = unreadToken.Type;
    part.text().append(unreadToken.Literal);
    return std::nullopt;
  }
  return S.scanAppend(part.text(), type);
}

void parser::unscan(queryPart& part, tokenType type, std::size_t begin) {
  std::string& text = part.text();
  unreadToken.Type = type;
  unreadToken.Literal.assign(text, begin, std::string::npos);
  text.resize(begin);
  hasUnreadToken = true;
}

std::pair<queryPart, MaybeError> parser::parseNext() {
  queryPart part;
  MaybeError err = parseNext(part);
  return {std::move(part), std::move(err)};
}

MaybeError parser::parseNext(queryPart& part) {
  part.clear();
  tokenType t;
  std::size_t begin = part.Size();
  if (auto err = scan(part, t)) return err;
  if (t == tokenTypeWhitespace) {
    keep(part, t, begin);
    begin = part.Size();
    if (auto err = scan(part, t)) return err;
  }

  const bool plainDelimiter = S.delimiter() == ";";
  bool versionedOpener = false;
  switch (t) {
    case tokenTypeEOF:
      part.Type = queryPartTypeEOFParse;
      if (scanningValues && awaitingRow) endedInsideInsert = true;
      return std::nullopt;
    case tokenTypeUse:
      part.Type = queryPartTypeUseQuery;
      break;
    case tokenTypeInsert:
    case tokenTypeReplace:
      // Statements under another delimiter (routine bodies and the like) are never cut into rows.
      if (plainDelimiter) {
        part.Type = queryPartTypeInsertStart;
        inInsert = true;
      }
      break;
    case tokenTypeSet:
      part.Type = queryPartTypeSetQuery;
      break;
    case tokenTypeLBrace:
      openBraces = 1;
      break;
    case tokenTypeLexeme: {
      const std::string_view word = std::string_view(part.String()).substr(begin);
      if (equalsIgnoringCase(word, "delimiter")) {
        if (S.nextBytesAre(" ") || S.nextBytesAre("\t")) {
          keep(part, t, begin);
          return parseClientCommand(part, queryPartTypeDelimiter);
        }
      } else if (word == "/") {
        if (S.nextBytesAre(sandboxLineRest)) {
          keep(part, t, begin);
          return parseClientCommand(part, queryPartTypeSandbox);
        }
        versionedOpener = true;
      }
      break;
    }
    default:
      break;
  }
  keep(part, t, begin);
  return parseQueryPart(part, versionedOpener);
}

// A client command line: the rest of the line, through its line feed, is the command's argument.
MaybeError parser::parseClientCommand(queryPart& part, queryPartType type) {
  part.Type = type;
  const std::size_t begin = part.Size();
  MaybeError err = S.scanRestOfLine(part.text());
  if (part.Size() > begin) keep(part, tokenTypeLexeme, begin);
  if (err) return err;
  if (type == queryPartTypeDelimiter) {
    const std::string_view delimiter =
        delimiterOfCommand(std::string_view(part.String()).substr(begin));
    if (!delimiter.empty()) S.setDelimiter(delimiter);
    // What the scanner took: a line that names no delimiter (or one too long) changes nothing.
    part.Delimiter = S.delimiter();
  }
  return std::nullopt;
}

MaybeError parser::parseQueryPart(queryPart& part, bool versionedOpener) {
  // Recognises «/*!40101 SET ...» (or «/*M!...»): a SET statement inside a versioned comment.
  int opener = versionedOpener ? 1 : 0;  // tokens of the opener seen so far, 0 when no opener
  tokenType t;
  for (;;) {
    std::size_t begin = part.Size();
    if (scanningValues && openBraces > 0 && !hasUnreadToken) {
      // The inside of a value row is the bulk of a dump: take what needs no token in one run.
      if (S.scanRowRun(part.text(), openBraces) > 0) {
        keep(part, tokenTypeLexeme, begin);
        begin = part.Size();
      }
    }
    if (auto err = scan(part, t)) return err;
    if (t == tokenTypeQueryTerminator || t == tokenTypeEOF) {
      if (t == tokenTypeEOF && scanningValues && awaitingRow) endedInsideInsert = true;
      awaitingRow = false;
      inInsert = false;
      scanningValues = false;
      inQueryPartTypeInsertFinish = false;
      if (t == tokenTypeQueryTerminator) keep(part, t, begin);
      break;
    }
    keep(part, t, begin);

    if (opener > 0) {
      if (opener == 1 && t == tokenTypeAsterisk) {
        opener = 2;
      } else if (opener == 2 && t == tokenTypeLexeme &&
                 isVersionMark(part.Literal(part.Tokens.size() - 1))) {
        opener = 3;
      } else if (opener == 3 && t == tokenTypeWhitespace) {
        // still the opener
      } else if (opener == 3 && t == tokenTypeSet) {
        part.Type = queryPartTypeSetQuery;
        opener = 0;
      } else {
        opener = 0;
      }
    }

    if (inInsert) {
      if (t == tokenTypeValues) {
        scanningValues = true;
        awaitingRow = true;
        break;
      }
      if (scanningValues) {
        if (t == tokenTypeLBrace) {
          ++openBraces;
        } else if (t == tokenTypeRBrace) {
          if (openBraces-- == 1) {
            part.Type = queryPartTypeInsertValue;
            awaitingRow = false;
            break;
          }
        }
      }
    }
    if (inQueryPartTypeInsertFinish) part.Type = queryPartTypeInsertFinish;
  }

  // What directly follows the end belongs to the part: whitespace, and after a row its «,» or «;».
  std::size_t begin = part.Size();
  if (auto err = scan(part, t)) return err;
  if (t == tokenTypeWhitespace) {
    keep(part, t, begin);
    begin = part.Size();
    if (auto err = scan(part, t)) return err;
  }
  if (inInsert && t == tokenTypeOn) {
    inInsert = false;
    scanningValues = false;
    inQueryPartTypeInsertFinish = true;
  }
  if (inInsert && (t == tokenTypeComma || t == tokenTypeQueryTerminator)) {
    keep(part, t, begin);
    if (t == tokenTypeComma && scanningValues) awaitingRow = true;
    if (t == tokenTypeQueryTerminator) {
      inInsert = false;
      scanningValues = false;
    }
  } else if (t != tokenTypeEOF) {
    unscan(part, t, begin);
  }
  return std::nullopt;
}

}  // namespace halvorix::core
