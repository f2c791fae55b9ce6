/*
 * Runs the web server from the command line: reads the options into a ServerOptions, opens the
 * data set, binds the address and serves until a signal or a failed socket ends it. The calling
 * thread sits in Serve(), while a stopper thread takes the signals and turns them into Stop() or
 * Reload(). The order matters: signals are blocked before the server is made, the observer is set
 * before Serve(), and the stopper is joined before the server it uses goes out of scope. With
 * --reload-on-replace the stopper also compares the files at the data set's paths with those being
 * served.
 */
#include "web/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "query/query_database.h"
#include "query/whole_number.h"
#include "startup/base_name.h"
#include "web/access_log.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

// HOST:PORT, [V6-ADDRESS]:PORT; false when it is neither.
bool SplitListen(const std::string& text, std::string& host, int& port) {
  // The last colon splits, so an IPv6 host keeps its own: "[::1]:8080" gives host "[::1]" and
  // digits "8080". The size test allows one to five characters after the colon.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size() || colon + 6 < text.size())
    return false;
  const std::string digits = text.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // Five digits at most, so stoi cannot overflow; 99999 gets this far and is refused by the 65535
  // test below.
  port = std::stoi(digits);
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty() && port <= 65535;
}

// The data of the `orvelt` beside this program, as that program finds it,
// not files named after the server.
std::string BaseNameBesideProgram() {
  char self[4096];
  // readlink writes no terminating zero, so the path is built from the length it returns.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return query::ResolveBaseName("");
  const std::string path(self, static_cast<std::size_t>(length));
  // The directory is kept with its slash: /opt/bin/served becomes /opt/bin/orvelt.
  return BaseNameOfProgram(path.substr(0, path.rfind('/') + 1) + "orvelt");
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Tells when the data set's paths name other files than the set served: a
// new pair renamed over the old. A pair it reported that was then refused
// is not reported again until a path changes once more.
class ReplacementWatch {
 public:
  explicit ReplacementWatch(std::string baseName) : baseName_(std::move(baseName)) {}
  bool Replaced(const DataSetInfo& serving) {
    query::FileIdentity dat, cmt;
    // A path that cannot be looked up, as can happen between two renames, reports nothing and
    // changes nothing, so the next look tries again.
    if (!query::IdentityAt(baseName_ + ".DAT", dat) || !query::IdentityAt(baseName_ + ".CMT", cmt))
      return false;
    // Both files must match for silence: renaming just one of the pair counts as a replacement,
    // and renaming the second later counts as another.
    if ((Same(dat, serving.dat) && Same(cmt, serving.cmt)) ||
        (Same(dat, reportedDat_) && Same(cmt, reportedCmt_)))
      return false;
    reportedDat_ = dat;
    reportedCmt_ = cmt;
    return true;
  }

 private:
  static bool Same(const query::FileIdentity& a, const query::FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
  }
  std::string baseName_;
  query::FileIdentity reportedDat_, reportedCmt_;
};

}  // namespace

int RunServeCommand(int argc, char** argv) {
  cli::CommandLine cli(
      "serve", "[--data PATH] [--listen HOST:PORT] [--threads N] [--access-log FORMAT]",
      "Serves the database read-only as web pages and a JSON API (under /api/) over\n"
      "HTTP, and prints the URL on standard error. SIGTERM or SIGINT stops it after\n"
      "the requests in flight (at most 10 s); SIGHUP opens the data set again beside\n"
      "the one serving and swaps it in (a damaged one is refused, the old one kept).\n"
      "Exit code: 0 stopped, 1 the address cannot be listened on, 2 usage error or a\n"
      "data file set that cannot be read.\n");
  std::string dataPath;
  std::string listen = "127.0.0.1:8080";
  // Stays 0 unless --threads is given; WebServer's constructor turns 0 into DefaultThreads().
  int threads = 0;
  cli.App()
      .add_option("--listen", listen,
                  "the address to listen on (default 127.0.0.1:8080; port 0 takes a free one)")
      ->type_name("HOST:PORT");
  cli.App()
      .add_option_function<std::string>(
          "--threads",
          [&threads](const std::string& v) {
            const query::WholeNumber number = query::ParseWholeNumber(v, 1, 256);
            if (!number)
              throw CLI::ValidationError("--threads " +
                                         query::WholeNumberProblem(v, "a number from 1 to 256"));
            threads = static_cast<int>(number.value);
          },
          "requests answered at once (default 64)")
      ->type_name("N");
  std::string accessLog = "off";
  cli.App()
      .add_option("--access-log", accessLog,
                  "a line per request on standard error: combined (the combined log format, then "
                  "the route\n"
                  "and the microseconds), json (an object a line) or off (the default)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember(cli.Choices("--access-log", {"combined", "json", "off"})));
  int maxWaiting = 256;
  cli.App()
      .add_option("--max-waiting", maxWaiting,
                  "requests waiting for a worker before more are answered 503 (default 256)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000));
  std::vector<std::string> hostsAllowed;
  cli.App()
      .add_option(
          "--allow-host", hostsAllowed,
          "a Host name answered besides the loopback names when listening on loopback (repeatable)")
      ->type_name("NAME");
  bool reloadOnReplace = false;
  cli.App().add_flag("--reload-on-replace", reloadOnReplace,
                     "reload, as on SIGHUP, when the data set's path comes to name other files\n"
                     "(a new pair renamed over the old); looked at ten times a second");
  cli.AddDataOption(dataPath);
  if (auto done = cli.Parse(argc, argv)) return *done;

  ServerOptions options;
  if (!SplitListen(listen, options.host, options.port))
    return cli.Fail("--listen needs HOST:PORT, not '" + listen + "'");
  options.baseName = dataPath.empty() ? BaseNameBesideProgram() : query::ResolveBaseName(dataPath);
  options.threads = threads;
  options.maxWaiting = static_cast<std::size_t>(maxWaiting);
  options.hostsAllowed = hostsAllowed;

  // The signals are taken by one thread of our own; the workers, started
  // after this, inherit the mask and never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  // sigtimedwait below needs these blocked: an unblocked SIGTERM would take its default action and
  // end the process with requests still in flight.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  WebServer server(options);
  std::string error;
  if (!server.Open(error)) {
    std::cerr << "orvelt serve: " << error << "\n";
    return cli::kUsageError;
  }
  if (!server.Bind(error)) {
    std::cerr << "orvelt serve: " << error << "\n";
    return 1;
  }
  if (!IsLoopback(options.host)) {
    std::cerr << "orvelt serve: listening on " << options.host
              << ", reachable from other machines\n";
  }
  // The result is dereferenced without a test, because the check on --access-log above has already
  // limited the text to the choices.
  AccessLog log(*ParseAccessLogFormat(accessLog), STDERR_FILENO);
  // Runs on whichever thread answered the request. The metrics are fed here too, before the log,
  // whatever the log format is.
  server.SetObserver([&server, &log](const RequestRecord& record) {
    server.RequestMetrics().Observe(record);
    log.Write(record);
  });
  std::cerr << "orvelt serve: serving " << server.Url() << "\n";

  // Serve also ends without a signal when the listening socket fails; the
  // stopper looks at done between waits so that it ends then too.
  std::atomic<bool> done{false};
  ReplacementWatch watch(options.baseName);
  std::thread stopper([&] {
    const timespec pause{0, 100'000'000};
    while (!done.load()) {
      // Gives the signal's number, or -1 when 100 ms pass without one; the files are looked at
      // just on such an idle pass.
      const int signal = sigtimedwait(&stopSignals, nullptr, &pause);
      const bool replaced =
          signal <= 0 && reloadOnReplace && watch.Replaced(server.Engines().Status().dataSet);
      if (signal == SIGHUP || replaced) {
        if (replaced) std::cerr << "orvelt serve: new files at " << options.baseName << "\n";
        std::string why;
        // Reload runs on this thread, so a SIGTERM that arrives meanwhile stays pending and is
        // taken at the next wait.
        if (server.Reload(why)) {
          std::cerr << "orvelt serve: reloaded " << options.baseName << "\n";
        } else {
          std::cerr << "orvelt serve: reload refused, still serving the data set opened before: "
                    << why << "\n";
        }
      } else if (signal > 0) {
        server.Stop();
        return;
      }
    }
  });
  server.Serve();
  // After a stop signal the stopper has already returned; when Serve ended by itself, this flag
  // ends the loop at its next pass. The join is needed, since destroying a joinable std::thread
  // terminates the program.
  done.store(true);
  stopper.join();
  return 0;
}

}  // namespace orvelt::web
