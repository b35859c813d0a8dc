/*
 * Imports parts through the web pages of phpMyAdmin and Adminer: it reads their HTML forms, fills
 * them in and posts them back over one shared HttpSession. openWebTool picks the class, from the
 * kind given or from the markup of the page. In both classes logIn has to come first, because it
 * stores the Login that the import address and a repeated login are built from. uploadLimit and
 * importPart then fetch the import page anew on each call. What the tool itself says of a part
 * becomes a PartOutcome, while a failed request or an unexpected page becomes an Error.
 */
#include "core/import/webtool.h"

#include <cctype>
#include <string_view>

#include "core/import/htmlforms.h"

namespace halvorix::import {

namespace {

// The cast to unsigned char matters for bytes above 0x7F: where char is signed, tolower would get
// a negative value, which is undefined.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result points into `forms`, so the vector must outlive it. The value has to match exactly,
// case included; nullptr means no form has it.
const HtmlForm* findForm(const std::vector<HtmlForm>& forms, std::string_view attribute,
                         std::string_view value) {
  for (const auto& f : forms) {
    auto it = f.attributes.find(std::string(attribute));
    if (it != f.attributes.end() && it->second == value) return &f;
  }
  return nullptr;
}

// Serves Adminer's login form, which is recognised by a field it holds and not by an id. The
// pointer is into `forms` here too.
const HtmlForm* formWithField(const std::vector<HtmlForm>& forms, std::string_view name) {
  for (const auto& f : forms)
    if (f.hasField(name)) return &f;
  return nullptr;
}

// File inputs are listed apart from the other fields, so hasField is not what finds them.
const HtmlForm* formWithFile(const std::vector<HtmlForm>& forms, std::string_view name) {
  for (const auto& f : forms)
    for (const auto& file : f.fileInputs)
      if (file == name) return &f;
  return nullptr;
}

// The texts "a", "" and "b" give "a | b". An empty result means that no element had any text,
// which the callers take as no message.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    if (t.empty()) continue;
    if (!out.empty()) out += " | ";
    out += t;
  }
  return out;
}

// The server's own words come last in a tool's error box; the statement before them may be long.
std::string shortened(std::string text) {
  // The limit of 600 lies above what the cut leaves, 300 bytes of the start, 280 of the end and
  // the mark between, so cutting makes a text shorter.
  if (text.size() > 600) text = text.substr(0, 300) + " … " + text.substr(text.size() - 280);
  return text;
}

Error notTheTool(const std::string& url, const char* tool, const char* what) {
  return Error(Errc::Other, std::string("The page at ") + url + " is not " + tool + "'s " + what +
                                ": give the address of the page you log in at.");
}

// Both failures come before a request goes out: no connection, or a certificate turned down while
// it was being set up. After other failures some of the part may have arrived, so they give false.
// Ask before the session is used again, as its last failure is what counts.
bool nothingSent(const HttpSession& session) {
  return session.lastFailure() == HttpFailure::NotConnected ||
         session.lastFailure() == HttpFailure::Certificate;
}

// Pages with a status of 400 or more end here as errors, so the callers parse only pages below
// that. Posts and uploads do not pass through here; their bodies are read whatever the status.
Result<HttpAnswer> checkedGet(HttpSession& session, const std::string& url) {
  auto answer = session.get(url);
  if (!answer) return answer.error();
  if (answer->status == 404)
    return Error(Errc::Other, "There is no page at " + url + " (HTTP 404): check the address.");
  if (answer->status >= 400)
    return Error(Errc::Other, "The server answered " + url + " with HTTP " +
                                  std::to_string(answer->status) +
                                  ": check the address and the server.");
  return answer;
}

// --- phpMyAdmin ---------------------------------------------------------------------------------

class PhpMyAdmin final : public ImportTool {
 public:
  PhpMyAdmin(HttpSession& session, std::string base) : session_(session), base_(std::move(base)) {}
  ToolKind kind() const noexcept override { return ToolKind::PhpMyAdmin; }
  bool sentNothing() const noexcept override { return nothingSent(session_); }

  // Sends the page's own form back with the user and password set, so the other fields the page
  // put in it return unchanged. The word "logout" in the answer is the sign of success.
  MaybeError logIn(const Login& login) override {
    // Kept before the first request, for importUrl and for a later login. importForm passes login_
    // itself in, and assigning a string to itself leaves it as it was.
    login_ = login;
    auto page = checkedGet(session_, HttpSession::resolve(base_, "index.php"));
    if (!page) return page.error();
    auto forms = formsOf(page->body);
    const HtmlForm* form = findForm(forms, "id", "login_form");
    if (form == nullptr) {
      // No login form but a way to log out: the session is already logged in, and no password is
      // sent.
      if (lower(page->body).find("logout") != std::string::npos) return std::nullopt;
      return notTheTool(page->url, "phpMyAdmin", "login page");
    }
    HtmlForm filled = *form;
    filled.set({{"pma_username", login.user}, {"pma_password", login.password}});
    const std::string action =
        form->attributes.count("action") ? form->attributes.at("action") : "index.php?route=/";
    // The action may be relative, so it is resolved against the address of the page that held the
    // form.
    auto answer = session_.post(HttpSession::resolve(page->url, action), filled.fields);
    if (!answer) return answer.error();
    if (lower(answer->body).find("logout") == std::string::npos) {
      // The tool's error boxes, when there are any, go into the message in brackets.
      std::string said = joined(elementTexts(answer->body, "class=\"alert alert-danger\""));
      return Error(Errc::Usage, "phpMyAdmin at " + base_ + " refused the login of " + login.user +
                                    (said.empty() ? "" : " (" + said + ")") +
                                    ": check the user and the password.");
    }
    return std::nullopt;
  }

  Result<std::int64_t> uploadLimit() override {
    auto form = importForm();
    if (!form) return form.error();
    // An empty field parses to -1 and a stated 0 stays 0; both count as no limit stated.
    std::int64_t limit = parseStatedSize(form->field("MAX_FILE_SIZE"));
    if (limit <= 0)
      return Error(Errc::Other,
                   "phpMyAdmin's import page at " + importUrl() +
                       " states no upload limit: check that uploads are allowed there.");
    return limit;
  }

  // Fetching the form before each part gives the upload that page's current fields, and shows an
  // ended session before any of the part is sent.
  Result<PartOutcome> importPart(const std::string& fileName, const std::string& bytes) override {
    auto form = importForm();
    if (!form) return form.error();
    std::vector<std::pair<std::string, std::string>> fields;
    // A form can hold several fields of one name. Leaving out each fk_checks makes the "0" added
    // below the only value sent.
    for (const auto& f : form->fields)
      if (f.first != "fk_checks") fields.push_back(f);
    // Foreign keys are checked by the server per statement; a set's tables and rows may come in
    // any order, as the whole dump's do with its own «SET FOREIGN_KEY_CHECKS=0»: unticked.
    fields.emplace_back("fk_checks", "0");
    HtmlForm sent{form->attributes, fields, {}, {}};
    // readAnswer depends on ajax_request: it looks for the JSON answer this field asks for.
    sent.set({{"format", "sql"}, {"charset_of_file", "utf-8"}, {"ajax_request", "true"}});
    const std::string action = form->attributes.count("action") ? form->attributes.at("action")
                                                                : "index.php?route=/import";
    auto answer = session_.upload(HttpSession::resolve(importUrl(), action), sent.fields,
                                  "import_file", fileName, bytes);
    if (!answer) return answer.error();
    return readAnswer(*answer);
  }

 private:
  // For a database «shop» the address ends in «/database/import&db=shop». Without one it is the
  // server's import page, where the parts select their database themselves.
  std::string importUrl() const {
    if (login_.database.empty())
      return HttpSession::resolve(base_, "index.php?route=/server/import");
    return HttpSession::resolve(
        base_, "index.php?route=/database/import&db=" + HttpSession::escape(login_.database));
  }

  // The import form; logged in again once when the session has ended.
  Result<HtmlForm> importForm() {
    // The first pass may log in and go round again. A login form on the second pass falls through
    // to the error, so a session that does not hold cannot loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto page = checkedGet(session_, importUrl());
      if (!page) return page.error();
      auto forms = formsOf(page->body);
      // Returned as a copy, since `forms` ends with this pass.
      if (const HtmlForm* form = findForm(forms, "id", "import_file_form")) return *form;
      if (attempt == 0 && findForm(forms, "id", "login_form") != nullptr) {
        if (auto failed = logIn(login_)) return *failed;
        continue;
      }
      return notTheTool(page->url, "phpMyAdmin", "import page");
    }
    return notTheTool(importUrl(), "phpMyAdmin", "import page");
  }

  // A part counts as imported only when the success flag is there and no error box is: an answer
  // flagged as success that still carries an error box is a failure.
  static Result<PartOutcome> readAnswer(const HttpAnswer& answer) {
    // The page's script asks for a JSON answer: {"success": …, "message"/"error": HTML}.
    const std::string& b = answer.body;
    // Searched in the raw body on purpose: inside a JSON string the quotes are escaped, so text
    // quoted in a message does not match.
    const bool success = b.find("\"success\":true") != std::string::npos;
    std::string danger = joined(elementTexts(decodeJson(b), "class=\"alert alert-danger\""));
    std::string done = joined(elementTexts(decodeJson(b), "class=\"alert alert-success\""));
    if (!success || !danger.empty()) {
      // Without an error box, the first 400 bytes of the answer's plain text have to explain the
      // failure.
      if (danger.empty()) danger = textOf(decodeJson(b)).substr(0, 400);
      return PartOutcome{false, shortened(danger.empty() ? "no answer of phpMyAdmin's" : danger)};
    }
    return PartOutcome{true, done};
  }

  // The JSON answer's strings with their escapes undone, enough to read the HTML inside them.
  static std::string decodeJson(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      // A backslash that ends the text has nothing to escape and is kept as it is.
      if (s[i] != '\\' || i + 1 >= s.size()) {
        out += s[i];
        continue;
      }
      // Stepping over the escaped character keeps it from being read twice: two backslashes and an
      // n give one backslash and an n, not a line break.
      const char e = s[++i];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case '/':
          out += '/';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case 'u':
          if (i + 4 < s.size()) {
            out += decodeEntities("&#x" + std::string(s.substr(i + 1, 4)) + ";");
            i += 4;
          }
          break;
        default:
          out += e;
      }
    }
    return out;
  }

  // Held by reference, so the session must outlive the tool.
  HttpSession& session_;
  std::string base_;
  Login login_;
};

// --- Adminer ------------------------------------------------------------------------------------

class Adminer final : public ImportTool {
 public:
  Adminer(HttpSession& session, std::string script)
      : session_(session), script_(std::move(script)) {}
  ToolKind kind() const noexcept override { return ToolKind::Adminer; }
  bool sentNothing() const noexcept override { return nothingSent(session_); }

  // Works as phpMyAdmin's login does, with two differences: a page without the login form is an
  // error even if it offers a logout, and the form is posted to script_, not to its action.
  MaybeError logIn(const Login& login) override {
    login_ = login;
    auto page = checkedGet(session_, script_);
    if (!page) return page.error();
    auto forms = formsOf(page->body);
    const HtmlForm* form = formWithField(forms, "auth[username]");
    if (form == nullptr) return notTheTool(page->url, "Adminer", "login page");
    HtmlForm filled = *form;
    // With no server given, the one the form proposes is used. It is kept because importUrl has to
    // name the same server.
    server_ = login.server.empty() ? form->field("auth[server]") : login.server;
    // "server" is Adminer's own key for its MySQL and MariaDB driver.
    filled.set({{"auth[driver]", "server"},
                {"auth[server]", server_},
                {"auth[username]", login.user},
                {"auth[password]", login.password},
                {"auth[db]", login.database}});
    auto answer = session_.post(script_, filled.fields);
    if (!answer) return answer.error();
    if (lower(answer->body).find("logout") == std::string::npos) {
      std::string said = joined(elementTexts(answer->body, "class='error'"));
      return Error(Errc::Usage, "Adminer at " + script_ + " refused the login of " + login.user +
                                    (said.empty() ? "" : " (" + said + ")") +
                                    ": check the user and the password.");
    }
    return std::nullopt;
  }

  Result<std::int64_t> uploadLimit() override {
    auto page = importPage();
    if (!page) return page.error();
    // «SQL[.gz] (&lt; 2MB): <input type='file' name='sql_file[]'…»
    const std::string& b = page->body;
    std::size_t input = b.find("name='sql_file[]'");
    // Searching backwards from the file field finds the nearest size mark before it, so one
    // further up the page is passed over.
    std::size_t open = b.rfind("(&lt; ", input);
    if (input == std::string::npos || open == std::string::npos)
      return Error(Errc::Other,
                   "Adminer's import page at " + importUrl() +
                       " states no upload limit: check that uploads are allowed there.");
    std::size_t close = b.find(')', open);
    // 6 is the length of the mark searched for. With the mark at 0 and «2MB» after it, the bracket
    // closes at 9, and 9 - 0 - 6 = 3 characters are read: 2097152 bytes.
    std::int64_t limit = parseStatedSize(b.substr(open + 6, close - open - 6));
    if (limit <= 0)
      return Error(Errc::Other, "Adminer's import page at " + importUrl() +
                                    " states an upload limit that cannot be read: check the page.");
    return limit;
  }

  Result<PartOutcome> importPart(const std::string& fileName, const std::string& bytes) override {
    auto page = importPage();
    if (!page) return page.error();
    auto forms = formsOf(page->body);
    const HtmlForm* form = formWithFile(forms, "sql_file[]");
    if (form == nullptr) return notTheTool(page->url, "Adminer", "import page");
    auto answer = session_.upload(importUrl(), form->fields, "sql_file[]", fileName, bytes);
    if (!answer) return answer.error();
    std::string errors = joined(elementTexts(answer->body, "class='error'"));
    std::string messages = joined(elementTexts(answer->body, "class='message'"));
    // Silence counts as failure. One error also outweighs any number of messages, as a part can
    // succeed in some statements and fail in another.
    if (!errors.empty() || messages.empty())
      return PartOutcome{false,
                         shortened(errors.empty() ? "Adminer said nothing of the import" : errors)};
    return PartOutcome{true, messages};
  }

 private:
  // For server «db», user «app» and database «shop» the query is
  // «?server=db&username=app&db=shop&import=». Login and server must have been set by logIn.
  std::string importUrl() const {
    std::string url = script_ + "?server=" + HttpSession::escape(server_) +
                      "&username=" + HttpSession::escape(login_.user);
    if (!login_.database.empty()) url += "&db=" + HttpSession::escape(login_.database);
    return url + "&import=";
  }

  // The import page; logged in again once when the session has ended.
  Result<HttpAnswer> importPage() {
    // Bounded like phpMyAdmin's importForm, but the whole page is returned: uploadLimit needs the
    // text beside the file field, which the parsed form does not give it.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto page = checkedGet(session_, importUrl());
      if (!page) return page.error();
      auto forms = formsOf(page->body);
      if (formWithFile(forms, "sql_file[]") != nullptr) return page;
      if (attempt == 0 && formWithField(forms, "auth[username]") != nullptr) {
        if (auto failed = logIn(login_)) return *failed;
        continue;
      }
      return notTheTool(page->url, "Adminer", "import page");
    }
    return notTheTool(importUrl(), "Adminer", "import page");
  }

  HttpSession& session_;
  std::string script_;
  std::string server_;
  Login login_;
};

// «adminer.php?server=db#top» gives «adminer.php»; an address with neither mark is returned whole,
// as substr then runs to the end.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

const char* toolName(ToolKind kind) noexcept {
  switch (kind) {
    case ToolKind::PhpMyAdmin:
      return "phpMyAdmin";
    case ToolKind::Adminer:
      return "Adminer";
    case ToolKind::MariaDbClient:
      return "the mariadb client";
    case ToolKind::Psql:
      return "psql";
  }
  // Reached only by a value outside the enum. With no default label above, a compiler can warn
  // when a new kind has no case.
  return "";
}

// "2,048KiB" gives the digits 2048 and the unit K, so 2048 * 1024 = 2097152. Only the first letter
// after the number decides: "2M", "2MB" and "2 MiB" come out the same.
std::int64_t parseStatedSize(std::string text) {
  std::string digits;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',');
       ++i)
    if (text[i] != ',') digits += text[i];
  // The cap on digits keeps stoll within its range, where it would otherwise throw.
  if (digits.empty() || digits.size() > 15) return -1;
  std::int64_t value = std::stoll(digits);
  while (i < text.size() && text[i] == ' ') ++i;
  // '\0' stands for a number with nothing after it, which is taken as bytes.
  const char unit =
      i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : '\0';
  // PHP's sizes and the tools' KiB are 1024-based.
  if (unit == 'K')
    value <<= 10;
  else if (unit == 'M')
    value <<= 20;
  else if (unit == 'G')
    value <<= 30;
  else if (unit != '\0' && unit != 'B')
    return -1;
  return value;
}

Result<std::unique_ptr<ImportTool>> openWebTool(HttpSession& session,
                                                std::optional<ToolKind> kind) {
  const std::string& url = session.connection().url;
  // A given kind is believed without a request, so a wrong address shows only at logIn. An empty
  // optional equals neither kind and goes on to the detection.
  if (kind == ToolKind::PhpMyAdmin)
    return std::unique_ptr<ImportTool>(std::make_unique<PhpMyAdmin>(session, withoutQuery(url)));
  if (kind == ToolKind::Adminer)
    return std::unique_ptr<ImportTool>(std::make_unique<Adminer>(session, withoutQuery(url)));
  auto page = checkedGet(session, url);
  if (!page) return page.error();
  auto forms = formsOf(page->body);
  // Taken from the answer, not from the address asked for, so the tool is built on the page that
  // was really read.
  const std::string at = withoutQuery(page->url);
  // The name in the text also catches a page without the login form, such as that of a session
  // already logged in. This test comes first, so a page that mentions phpMyAdmin is not tried as
  // Adminer.
  if (findForm(forms, "id", "login_form") != nullptr ||
      page->body.find("phpMyAdmin") != std::string::npos) {
    // phpMyAdmin's pages live beside its index.php.
    return std::unique_ptr<ImportTool>(
        std::make_unique<PhpMyAdmin>(session, HttpSession::resolve(at, "")));
  }
  // Adminer keeps the script's full address, because its pages are that one script with different
  // queries.
  if (formWithField(forms, "auth[username]") != nullptr)
    return std::unique_ptr<ImportTool>(std::make_unique<Adminer>(session, at));
  return Error(Errc::Other,
               "The page at " + page->url +
                   " is neither phpMyAdmin's nor Adminer's login page: give the address "
                   "of the page you log in at, or say which tool it is with --tool.");
}

}  // namespace halvorix::import
