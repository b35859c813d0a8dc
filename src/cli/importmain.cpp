// halvorix-import: a split set's parts taken into the database through phpMyAdmin's or Adminer's
// import page, one upload per part, in order, going on where an earlier run stopped.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/helpformatter.h"
#include "cli/progressbar.h"
#include "configproduction.h"
#include "core/import/importrun.h"

namespace {

using halvorix::import::ClientConnection;
using halvorix::import::ImportEnd;

// Set by the first stop signal and never reset; `runImport` gets both flags, so the handler needs
// to do no more than store to them.
std::atomic<bool> stopBetweenParts{false};
// Set from the second signal on, thus never without `stopBetweenParts`.
std::atomic<bool> stopUpload{false};

// Runs inside a signal handler, so it keeps to atomic stores and `write`; `printf` could deadlock
// or corrupt the stream it interrupted.
extern "C" void onInterrupt(int) {
  // `exchange` returns the earlier value, so exactly one signal sees false and prints the message,
  // even if SIGTERM arrives while SIGINT is being handled. The three signals share the count: a
  // SIGINT followed by a SIGTERM stops the upload.
  if (stopBetweenParts.exchange(true)) {
    stopUpload.store(true);
    return;
  }
  static constexpr char message[] =
      "\nhalvorix-import: stopping after the part being sent; press Ctrl-C again to stop its "
      "upload now\n";
  // The array's size counts its closing NUL, which must not reach the terminal.
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
}

void handleInterrupts() {
  struct sigaction sa {};
  // The flags stay zero: the handler remains installed for the second signal, and without
  // `SA_RESTART` a blocking call that a signal interrupts can fail with `EINTR`.
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
}

// The password from HALVORIX_PASSWORD, else asked on the terminal without echo; never an argument.
bool readPassword(const char* what, std::string& password) {
  // A variable that is set wins without any terminal being opened, so scripts can run unattended.
  if (const char* fromEnvironment = std::getenv("HALVORIX_PASSWORD")) {
    password = fromEnvironment;
    return true;
  }
  // The controlling terminal is opened rather than standard input, so the question still works
  // when the standard streams are redirected. Without one the caller gets false and `main` exits
  // with 2.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved{};
  // The settings are kept for putting back; if they can't be read, echo is left as it is and the
  // question is still asked.
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    // Only the echo goes: line mode stays on, so backspace works and the bytes arrive after Enter.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  const std::string prompt = std::string("Password of ") + what + ": ";
  [[maybe_unused]] ssize_t n = ::write(tty, prompt.data(), prompt.size());
  // Appends byte by byte until a line break, the end of input or a read error, so `password` must
  // come in empty.
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n') password += c;
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  // Enter was not echoed either; without this the next output would continue on the prompt's line.
  n = ::write(tty, "\n", 1);
  ::close(tty);
  return true;
}

// The parts' lines on standard output as each is imported; on a terminal, a bar under them with
// the bytes sent of the bytes to send and the time left.
class Reports final : public halvorix::import::ImportReports {
 public:
  // Quiet wins over progress: with -q no bar is ever made, even on a terminal.
  Reports(bool quiet, bool progress) : quiet_(quiet), progress_(progress && !quiet) {}
  // `first` is the zero-based index of the first part to send: with 12 parts and `first` 5 the
  // line says "importing 7 of 12 parts". The string built for the ending lives until `printf`
  // returns, so its `c_str()` stays valid during the call.
  void started(halvorix::import::ToolKind tool, const halvorix::import::PartSet& set,
               std::int64_t first) override {
    total_ = static_cast<std::int64_t>(set.parts.size());
    // The bar's rate and time left count from here, after the login: as the import's own do.
    if (progress_) bar_ = std::make_unique<halvorix::cli::ProgressBar>(stderr);
    if (quiet_) return;
    std::printf(
        "importing %lld of %lld parts of %s through %s%s\n", static_cast<long long>(total_ - first),
        static_cast<long long>(total_), set.name.c_str(), halvorix::import::toolName(tool),
        first > 0
            ? (" (going on at " + set.parts[static_cast<std::size_t>(first)].fileName + ")").c_str()
            : "");
    std::fflush(stdout);
  }
  void partStarted(const halvorix::import::SetPart& part, std::int64_t index,
                   std::int64_t count) override {
    // Kept because `partImported` gets no index of its own; it must be called after this one for
    // the same part.
    index_ = index;
    (void)count;
    (void)part;
  }
  void progress(const halvorix::import::ImportProgress& progress) override {
    if (bar_) bar_->update(progress.bytesSent(), progress.bytesToSend());
  }
  // The bar is wiped before the line is printed, as both may share a terminal; the next `progress`
  // draws it again below. Index 0 of 12 parts shows as "1/12".
  void partImported(const halvorix::import::SetPart& part, const std::string& message) override {
    if (quiet_) return;
    if (bar_) bar_->clear();
    std::printf("%lld/%lld %s: %s\n", static_cast<long long>(index_ + 1),
                static_cast<long long>(total_), part.fileName.c_str(), message.c_str());
    // Bar and lines use different streams, so the line has to be out before the bar is drawn
    // again.
    std::fflush(stdout);
  }
  // The import has ended: the bar's line is closed, at 100 % when every part is in.
  void ended(bool complete) {
    if (bar_) bar_->finish(complete);
  }

 private:
  bool quiet_;
  bool progress_;
  // Null until `started`, and for good when no bar is wanted; each use checks it, so an import
  // that ends before `started` draws nothing.
  std::unique_ptr<halvorix::cli::ProgressBar> bar_;
  std::int64_t index_ = 0;
  std::int64_t total_ = 0;
};

}  // namespace

// Exit status: 0 when done or after help and version, 1 for a failed import, 2 for a bad command
// line or no way to get the password, 130 when canceled, 4 for the other ends.
int main(int argc, char** argv) {
  CLI::App app{
      "Imports the parts of a split set into the database through phpMyAdmin's or "
      "Adminer's import page, in order, going on where an earlier run stopped.",
      "halvorix-import"};
  app.set_version_flag("-V,--version", std::string("halvorix-import ") + halvorix::config::version);
  app.formatter(std::make_shared<halvorix::cli::HelpFormatter>(static_cast<std::size_t>(
      halvorix::cli::terminalColumns(::isatty(STDOUT_FILENO) ? stdout : stderr))));
  halvorix::import::ImportRequest request;
  std::string tool;
  // -1 stands for "not given", since 0 is a real part number that asks for the whole set again.
  std::int64_t from = -1;
  bool quiet = false;
  app.add_option("FOLDER", request.folder, "The folder the split wrote the parts into")->required();
  std::string client;
  auto* url = app.add_option("--url", request.connection.url,
                             "The address of the web tool's login page, such as "
                             "https://example.com/phpmyadmin/");
  auto* clientOption =
      app.add_option("--client", client,
                     "mariadb or psql: run each part through the database's own client instead of "
                     "a web tool (for a statement timeout or a packet limit)")
          ->check(CLI::IsMember({"mariadb", "psql"}));
  // Giving both is a parse error; giving neither passes the parser and is caught after it.
  url->excludes(clientOption);
  // Filled by the parser but copied into the request only with --client, so host, port and socket
  // have no effect without it.
  ClientConnection where;
  app.add_option("--host", where.host, "With --client: the database server's host");
  app.add_option("--port", where.port, "With --client: the database server's port");
  app.add_option("--socket", where.socket,
                 "With --client: the server's socket file (mariadb) or socket folder (psql)");
  app.add_option("--tool", tool, "phpmyadmin or adminer (default: recognised from the login page)")
      ->check(CLI::IsMember({"phpmyadmin", "adminer"}));
  app.add_option("--user", request.login.user, "The database user to log in as")->required();
  app.add_option("--database", request.login.database,
                 "The database the parts go into when they do not select their own");
  app.add_option("--server", request.login.server,
                 "The database server Adminer's login asks for (default: the form's own)");
  app.add_option("--name", request.setName, "The set to import when the folder holds several");
  app.add_option("--from", from,
                 "Send the parts from this number on, also those an earlier run imported")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--pin", request.connection.pin,
                 "The SHA-256 fingerprint of the server's own certificate, for a server no "
                 "authority signed");
  app.add_flag("--insecure-http", request.connection.insecureHttp,
               "Allow plain http:// to another machine: the password goes in the clear");
  app.add_flag("-q,--quiet", quiet, "Print nothing but warnings and errors");
  app.footer(
      "The password comes from the environment variable HALVORIX_PASSWORD when it is set, else it "
      "is asked on the terminal; it is never taken on the command line, written to a file or "
      "shown.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("halvorix-import: ") + e.what() +
           "\nRun with --help for more information.\n";
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // `exit` prints the help, the version or the error; CLI11's various error codes all become 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (url->count() == 0 && clientOption->count() == 0) {
    std::fprintf(stderr,
                 "halvorix-import: say where the parts go: --url with the web tool's address, or "
                 "--client mariadb|psql\n");
    return 2;
  }
  // The parser let only "mariadb" and "psql" through, so whatever is not psql is mariadb. The kind
  // must be set before the copy into the request.
  if (!client.empty()) {
    where.kind = client == "psql" ? halvorix::import::ToolKind::Psql
                                  : halvorix::import::ToolKind::MariaDbClient;
    request.client = where;
  }
  if (tool == "phpmyadmin") request.tool = halvorix::import::ToolKind::PhpMyAdmin;
  if (tool == "adminer") request.tool = halvorix::import::ToolKind::Adminer;
  if (from >= 0) request.from = from;
  // A client run has no URL to check. A bad address is refused here, before the password is asked
  // for.
  if (!request.client && halvorix::import::checkConnection(request.connection)) {
    const auto bad = halvorix::import::checkConnection(request.connection);
    std::fprintf(stderr, "halvorix-import: %s\n", bad->message().c_str());
    return 2;
  }
  if (!readPassword(request.login.user.c_str(), request.login.password)) {
    std::fprintf(stderr,
                 "halvorix-import: there is no terminal to ask the password on: set "
                 "HALVORIX_PASSWORD in the environment.\n");
    return 2;
  }
  if (!request.client && !request.connection.url.starts_with("https") &&
      !halvorix::import::isLoopback(request.connection.url)) {
    std::fprintf(stderr, "halvorix-import: warning: the password goes to %s in the clear\n",
                 request.connection.url.c_str());
  }
  // Installed only now: the handler merely sets flags, and nothing before `runImport` looks at
  // them.
  handleInterrupts();
  // The bar is drawn on stderr, so that stream decides, and redirecting stdout alone keeps it.
  Reports reports(quiet, ::isatty(STDERR_FILENO) != 0);
  const auto outcome = halvorix::import::runImport(request, reports, stopBetweenParts, stopUpload);
  // Closes the bar's line first, so that the closing messages start on a line of their own.
  reports.ended(outcome.end == ImportEnd::Done);
  switch (outcome.end) {
    case ImportEnd::Done:
      if (!quiet) {
        // `imported` counts this run's parts only; zero with `Done` means nothing was left to
        // send.
        if (outcome.imported == 0)
          std::printf(
              "every part of the set was imported by an earlier run: nothing to send "
              "(give --from 0 to send them all again)\n");
        else
          std::printf("%lld parts imported\n", static_cast<long long>(outcome.imported));
      }
      return 0;
    case ImportEnd::Canceled:
      std::fprintf(stderr, "halvorix-import: %s\n", outcome.message.c_str());
      // 130 is the shell's convention for an end by Ctrl-C (128 + 2), used here for a SIGTERM or
      // SIGHUP stop too.
      return 130;
    default:
      std::fprintf(stderr, "halvorix-import: %s\n", outcome.message.c_str());
      return outcome.end == ImportEnd::Failed ? 1 : 4;
  }
}
