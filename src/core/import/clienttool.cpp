/*
 * Imports SQL parts by running the database's own command line client, mariadb or psql, as a new
 * process for each run. logIn stores the login and proves it with a trivial query; it has to come
 * before importPart, because the arguments and environment of each run are built from the stored
 * login. importPart unpacks the part and hands its text to runClient, which feeds it through a
 * pipe from a second thread while the calling thread collects standard error and watches the abort
 * flag. The exit status then separates a part that went in from one the client refused.
 */
#include "core/import/clienttool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace halvorix::import {

namespace {

// What a client run left: its exit status (or the signal that ended it) and what it said.
struct ClientRun {
  // False when no process came up; `said` then holds a finished message from runClient instead of
  // the client's words.
  bool started = false;
  bool exited = false;
  // The exit code, or -1 when a signal ended the client, so `exited` has to be looked at first.
  int status = 0;
  std::string said;
};

// The part's text as the client must read it: gzip parts decompressed.
Result<std::string> sqlOf(const std::string& fileName, const std::string& bytes) {
  // The file name alone decides; the bytes are not inspected.
  if (!fileName.ends_with(".gz")) return bytes;
  z_stream z{};
  // 15 asks for zlib's largest window, and the added 16 makes it expect a gzip header and trailer.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return Error(Errc::Other, "Can't start zlib.");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char buffer[1 << 16];
  int rc = Z_OK;
  // On a part that is cut short, inflate runs out of input, returns Z_BUF_ERROR and ends the loop
  // without ever reaching Z_STREAM_END, which the check after the loop reports.
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    // avail_out is the room inflate left unused: with 65,000 of the 65,536 bytes still free, 536
    // are appended.
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END)
    return Error(Errc::Other,
                 "The part " + fileName + " is not a whole gzip stream: split the dump again.");
  return out;
}

class ClientTool final : public ImportTool {
 public:
  // `abort` is kept by reference and read during every run, so it must outlive the tool.
  ClientTool(ClientConnection connection, const std::atomic<bool>& abort)
      : connection_(std::move(connection)), abort_(abort) {}

  ToolKind kind() const noexcept override { return connection_.kind; }
  bool sentNothing() const noexcept override { return sentNothing_; }

  MaybeError logIn(const Login& login) override {
    // Stored before the run, since arguments() and the environment built in runClient read it.
    login_ = login;
    const bool psql = connection_.kind == ToolKind::Psql;
    ClientRun run = runClient(psql ? std::vector<std::string>{"-c", "SELECT 1"}
                                   : std::vector<std::string>{"-e", "SELECT 1"},
                              {});
    if (!run.started) return Error(Errc::Usage, run.said);
    if (!run.exited || run.status != 0) {
      return Error(Errc::Usage, std::string(toolName(kind())) + " could not log in as " +
                                    login.user + " (" + trimmed(run.said) +
                                    "): check the user, the password and where the server is.");
    }
    return std::nullopt;
  }

  // The text goes through a pipe piece by piece, so no limit is reported.
  Result<std::int64_t> uploadLimit() override { return INT64_MAX; }

  Result<PartOutcome> importPart(const std::string& fileName, const std::string& bytes) override {
    sentNothing_ = false;
    auto sql = sqlOf(fileName, bytes);
    if (!sql) {
      sentNothing_ = true;
      return sql.error();
    }
    ClientRun run = runClient({}, *sql);
    if (!run.started) {
      sentNothing_ = true;
      return Error(Errc::Io, run.said);
    }
    // A signal ended the client, be it the SIGTERM sent on abort or another one. The client had
    // started, so sentNothing_ stays false.
    if (!run.exited) {
      return Error(Errc::Io,
                   std::string(toolName(kind())) + " was stopped while it ran " + fileName + ".");
    }
    // A non-zero exit is an outcome and not an Error: the client ran and turned the part down, and
    // its own words are passed on.
    if (run.status != 0) return PartOutcome{false, trimmed(run.said)};
    return PartOutcome{true, "run by " + std::string(toolName(kind()))};
  }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
      if (c == '\n') c = ' ';
    // Long output keeps its first 300 and last 280 bytes: of 1000 bytes, the 420 in the middle
    // give way to the ellipsis.
    if (text.size() > 600) text = text.substr(0, 300) + " … " + text.substr(text.size() - 280);
    return text;
  }

  // Builds the command line of one run, with the program's name first, which runClient also spawns
  // by. Settings that are empty are left out, and `extra` goes last.
  std::vector<std::string> arguments(const std::vector<std::string>& extra) const {
    std::vector<std::string> a;
    if (connection_.kind == ToolKind::Psql) {
      // As the readme's loop: no ~/.psqlrc, stop at the first error, no password prompt.
      a = {"psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "-U", login_.user};
      // psql takes a host name and a socket folder through the same option, so only one can be
      // given, and the host wins.
      if (!connection_.host.empty() || !connection_.socket.empty())
        a.insert(a.end(), {"-h", connection_.host.empty() ? connection_.socket : connection_.host});
      if (!connection_.port.empty()) a.insert(a.end(), {"-p", connection_.port});
      if (!login_.database.empty()) a.insert(a.end(), {"-d", login_.database});
    } else {
      // --comments: the bodies of routines and triggers keep their comments.
      a = {"mariadb", "--comments", "--batch", "--user=" + login_.user};
      if (!connection_.host.empty()) a.push_back("--host=" + connection_.host);
      if (!connection_.port.empty()) a.push_back("--port=" + connection_.port);
      if (!connection_.socket.empty()) a.push_back("--socket=" + connection_.socket);
      if (!login_.database.empty()) a.push_back(login_.database);
    }
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // Runs the client with `input` on its standard input; its standard output is dropped, what it
  // writes to standard error is kept.
  ClientRun runClient(const std::vector<std::string>& extra, const std::string& input) {
    ClientRun run;
    const std::vector<std::string> args = arguments(extra);
    std::vector<char*> argv;
    // These pointers lead into `args`, which must stay unchanged until the spawn is done.
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    // The environment, with the password where the client reads it and nowhere else.
    const std::string secretName =
        connection_.kind == ToolKind::Psql ? "PGPASSWORD=" : "MYSQL_PWD=";
    std::vector<std::string> environment;
    // An inherited password variable is skipped, so the entry added after the loop is the only one
    // of that name.
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with(secretName) &&
          !std::string_view(*e).starts_with("HALVORIX_PASSWORD="))
        environment.emplace_back(*e);
    environment.push_back(secretName + login_.password);
    // Pointers are taken only now that the vector is complete: a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);

    int in[2], err[2];
    // O_CLOEXEC keeps the client from inheriting the raw pipe ends. If it held the write end of
    // its own input, it would never see the end of that input. The copies made by dup2 don't carry
    // the flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) {
      run.said = std::string("Can't start ") + args[0] + ": " + std::strerror(errno) + ".";
      return run;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      run.said = std::string("Can't start ") + args[0] + ": " + std::strerror(errno) + ".";
      return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    // posix_spawnp looks the program up on the PATH and returns the error number itself, so the
    // message below uses `spawned` and not errno.
    const int spawned =
        ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent then closes its copies of the client's ends. With err[1] still open here, the
    // read loop would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(err[1]);
    if (spawned != 0) {
      ::close(in[1]);
      ::close(err[0]);
      run.said = "Can't run " + args[0] + " (" + std::strerror(spawned) + "): install it (" +
                 (connection_.kind == ToolKind::Psql ? "postgresql-client" : "mariadb-client") +
                 ") or put it on the PATH.";
      return run;
    }
    run.started = true;
    // The part goes in on a thread of its own, so that a client that talks a lot is read meanwhile.
    std::thread feeder([fd = in[1], &input] {
      // SIGPIPE is ignored for the whole process: if the client quits before reading everything,
      // write then fails with EPIPE instead of killing the program.
      std::size_t done = 0;
      ::signal(SIGPIPE, SIG_IGN);
      while (done < input.size()) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // The client no longer reads. That is not reported here, as its exit status tells how the
        // run went.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    char buffer[4096];
    pollfd p{err[0], POLLIN, 0};
    for (;;) {
      // The 100 ms limit on poll brings the loop back here even when the client is silent, so an
      // abort is noticed soon. The process is reaped only after the loop, so `pid` can't have
      // passed to another process yet.
      if (abort_.load()) ::kill(pid, SIGTERM);
      const int ready = ::poll(&p, 1, 100);
      if (ready <= 0) continue;
      const ssize_t n = ::read(err[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Output past about 64 KB is still read but dropped; if it were left in the pipe, the client
      // would block on a full one.
      if (run.said.size() < (1 << 16)) run.said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The thread uses `input` by reference, so it has to end before this function returns. Once
    // the client is gone, a pending write fails and the thread stops.
    feeder.join();
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    return run;
  }

  ClientConnection connection_;
  const std::atomic<bool>& abort_;
  Login login_;
  // Speaks of the latest importPart only: true when it failed before a client process was started.
  bool sentNothing_ = false;
};

}  // namespace

std::string describeClient(const ClientConnection& c, const std::string& database) {
  std::string where = c.kind == ToolKind::Psql ? "postgresql://" : "mariadb://";
  where += c.host.empty() ? (c.socket.empty() ? "localhost" : c.socket) : c.host;
  if (!c.port.empty()) where += ":" + c.port;
  return where + " " + (database.empty() ? "-" : database);
}

// Starts no process and so reports no error: a client that is not installed shows up at logIn.
Result<std::unique_ptr<ImportTool>> openClientTool(const ClientConnection& connection,
                                                   const std::atomic<bool>& abort) {
  return std::unique_ptr<ImportTool>(std::make_unique<ClientTool>(connection, abort));
}

}  // namespace halvorix::import
