#include "print/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/filewrite.h"

extern char** environ;

namespace woof {
namespace {

using namespace std::chrono_literals;

// The spooler's programs answer in English whatever the user's locale, so that their answers can
// be read and shown beside the program's own texts.
const std::vector<std::string> kCLocale = {"LC_ALL=C", "LANG=C"};
// More than any answer of lpstat or lp; what comes beyond it is dropped.
constexpr size_t kMaxCapture = 64 * 1024;

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// A queue name, optionally followed by "/instance", as `lpstat -d` may name the default.
bool ValidDestination(std::string_view dest) {
  const size_t slash = dest.find('/');
  if (slash == std::string_view::npos) return ValidPrinterName(dest);
  return ValidPrinterName(dest.substr(0, slash)) && ValidPrinterName(dest.substr(slash + 1));
}

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::string FirstLine(std::string_view s) {
  const std::string t = Trim(s);
  return t.substr(0, t.find('\n'));
}

// Why a finished run of `what` failed, or "" when it ended with status 0.
std::string Failure(const char* what, const ProcessResult& r) {
  if (!r.started) return std::string("cannot run ") + what + ": " + r.error;
  if (r.cancelled) return "the printout was cancelled";
  if (r.timedOut) return std::string(what) + " did not answer in time; it was stopped";
  if (!r.exited && !r.error.empty()) return std::string(what) + ": " + r.error;  // lost track of it
  if (!r.exited) return std::string(what) + " was ended by signal " + std::to_string(r.status);
  if (r.status != 0) {
    const std::string line = FirstLine(r.err);
    return line.empty() ? std::string(what) + " ended with status " + std::to_string(r.status)
                        : line;
  }
  return "";
}

void SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  readEnd.Reset(p[0]);
  writeEnd.Reset(p[1]);
  return true;
}

// Ignores SIGPIPE while it lives: a child that stops reading makes write() fail with EPIPE.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, &old_);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// Appends what can be read from `fd` now; closes it at the end of its data or on an error.
// TRUE when it read something.
bool Drain(Fd& fd, std::string& to) {
  char buf[4096];
  const ssize_t n = ::read(fd.get(), buf, sizeof buf);
  if (n > 0) {
    if (to.size() < kMaxCapture) to.append(buf, std::min<size_t>(n, kMaxCapture - to.size()));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) fd.Close();
  return false;
}

// Children that not even SIGKILL ended in time; they are reaped at a later run.
std::vector<pid_t> leftovers;

void ReapLeftovers() {
  std::erase_if(leftovers, [](pid_t p) {
    int st;
    return ::waitpid(p, &st, WNOHANG) != 0;  // reaped, or no longer ours
  });
}

// A started child: its process group is killed and it is reaped when this goes out of scope
// before it ended by itself.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (reaped_ || pid_ < 0) return;
    Kill();
    int st;
    if (!ReapWithin(std::chrono::seconds(2), &st)) Abandon();
  }
  // TRUE once it has ended (*st its wait status).
  bool Reap(int* st) {
    if (reaped_) return true;
    pid_t w;
    do {
      w = ::waitpid(pid_, st, WNOHANG);
    } while (w < 0 && errno == EINTR);
    if (w == pid_ || (w < 0 && errno == ECHILD)) reaped_ = true;
    return reaped_;
  }
  bool Reaped() const { return reaped_; }
  void Kill() {
    ::kill(-pid_, SIGKILL);  // the group: whatever it started
    ::kill(pid_, SIGKILL);   // and the child itself, should its group not have been made yet
  }
  bool ReapWithin(std::chrono::milliseconds limit, int* st) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Reap(st)) {
      if (std::chrono::steady_clock::now() >= end) return false;
      ::poll(nullptr, 0, 5);
    }
    return true;
  }
  void Abandon() {
    leftovers.push_back(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

SpoolerPrinter::GetEnv StandardGetEnv() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace

bool ValidPrinterName(std::string_view name) {
  if (name.empty() || name.size() > 127 || name[0] == '-') return false;
  for (char c : name)
    if (!NameChar(c)) return false;
  return true;
}

ProcessResult PosixProcessRunner::Run(const std::vector<std::string>& argv, std::string_view input,
                                      const std::vector<std::string>& env,
                                      std::chrono::milliseconds timeout, PrintProgress* progress) {
  ProcessResult r;
  if (argv.empty()) {
    r.error = "no program named";
    return r;
  }
  ReapLeftovers();
  Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    r.error = std::strerror(errno);
    return r;
  }

  // The environment: ours, with each NAME=VALUE of `env` in place of the variable it names.
  std::vector<std::string> envStrings;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view var(*e);
    const std::string_view name = var.substr(0, var.find('='));
    bool replaced = false;
    for (const std::string& o : env)
      if (o.compare(0, name.size() + 1, std::string(name) + "=") == 0) replaced = true;
    if (!replaced) envStrings.emplace_back(var);
  }
  for (const std::string& o : env) envStrings.push_back(o);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The terminal layer catches or ignores signals for itself; the child starts with none of that.
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU,
                SIGWINCH, SIGALRM, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, s);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  // A process group of its own: everything it starts can be killed with it, and the terminal's
  // keys never reach it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  inRead.Close();
  outWrite.Close();
  errWrite.Close();
  if (rc != 0) {
    r.error = std::strerror(rc);
    return r;
  }
  r.started = true;
  // Kills the group and reaps the child however this ends, an exception of the progress too.
  Child child(pid);

  IgnoreSigpipe ignore;
  for (const Fd* fd : {&inWrite, &outRead, &errRead})
    ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) inWrite.Close();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + timeout;
  int st = 0;
  for (;;) {
    if (child.Reap(&st)) {
      // Ended: what it wrote is in the pipes; whatever still holds them open is not waited for.
      while (outRead.get() >= 0 && Drain(outRead, r.out)) {
      }
      while (errRead.get() >= 0 && Drain(errRead, r.err)) {
      }
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      r.timedOut = true;
      break;
    }
    if (progress && !progress->KeepWaiting(
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - start))) {
      r.cancelled = true;
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (inWrite.get() >= 0) fds[n++] = {inWrite.get(), POLLOUT, 0};
    if (outRead.get() >= 0) fds[n++] = {outRead.get(), POLLIN, 0};
    if (errRead.get() >= 0) fds[n++] = {errRead.get(), POLLIN, 0};
    // Short waits: the end of the child shows only through waitpid, and the progress wants its
    // calls. Once its streams are closed nothing wakes the poll, so the wait is shorter still.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const long long slice = n == 0 ? 10 : 50;
    const int ready =
        ::poll(fds, n, static_cast<int>(std::clamp<long long>(left.count(), 1, slice)));
    if (ready <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inWrite.get()) {
        const size_t chunk = std::min<size_t>(input.size() - written, 64 * 1024);
        const ssize_t w = ::write(inWrite.get(), input.data() + written, chunk);
        if (w > 0) {
          written += static_cast<size_t>(w);
          if (written == input.size()) inWrite.Close();
        } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
          inWrite.Close();  // the child closed its input (EPIPE) or the pipe broke
        }
      } else if (fds[i].fd == outRead.get()) {
        Drain(outRead, r.out);
      } else if (fds[i].fd == errRead.get()) {
        Drain(errRead, r.err);
      }
    }
  }
  inWrite.Close();
  outRead.Close();
  errRead.Close();
  r.inputTaken = written == input.size();
  if (!child.Reaped()) {
    child.Kill();
    if (!child.ReapWithin(std::chrono::seconds(2), &st)) {
      // Not even SIGKILL ended it in time (it waits in the kernel): it is reaped later.
      child.Abandon();
      r.error = "it could not be stopped";
      return r;
    }
  }
  if (WIFEXITED(st) && !r.timedOut && !r.cancelled) {
    r.exited = true;
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.status = WTERMSIG(st);
  }
  return r;
}

bool PosixProcessRunner::OnPath(const std::string& program) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executable(program);
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    if (dir.empty()) dir = ".";
    if (executable(dir + "/" + program)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

SpoolerPrinter::SpoolerPrinter(ProcessRunner& runner, GetEnv getEnv)
    : runner_(runner), getEnv_(getEnv ? getEnv : StandardGetEnv()) {}

std::pair<bool, std::string> SpoolerPrinter::ConfiguredDestination(std::string* why) const {
  if (queue_) return {true, *queue_};
  const char* v = getEnv_("WOOFCALC_PRINTER");
  const std::string text = v ? v : "";
  if (text.empty()) return {true, ""};
  std::string reason;
  const std::optional<PrintDestination> d = ParsePrintDestination(text, &reason);
  if (!d) {
    SetWhy(why, "WOOFCALC_PRINTER: " + reason);
    return {false, ""};
  }
  if (d->kind != PrintDestination::Kind::Spooler) {
    SetWhy(why, "WOOFCALC_PRINTER names a file, not a queue of the spooler");
    return {false, ""};
  }
  return {true, d->queue};
}

void SpoolerPrinter::SetQueue(std::optional<std::string> queue) {
  queue_ = std::move(queue);
}

void SpoolerPrinter::SetTimeouts(std::chrono::milliseconds query, std::chrono::milliseconds job) {
  queryTimeout_ = query;
  jobTimeout_ = job;
}

bool SpoolerPrinter::Ready(std::string* why, PrintProgress* progress) {
  auto [ok, dest] = ConfiguredDestination(why);
  if (!ok) return false;
  if (!runner_.OnPath("lp")) {
    SetWhy(why, "lp, the print command of the spooler, is not installed");
    return false;
  }
  if (dest.empty()) {
    const ProcessResult d = runner_.Run({"lpstat", "-d"}, "", kCLocale, queryTimeout_, progress);
    if (std::string f = Failure("lpstat", d); !f.empty()) {
      SetWhy(why, f);
      return false;
    }
    const std::string key = "system default destination:";
    const size_t at = d.out.find(key);
    if (at != std::string::npos) dest = FirstLine(std::string_view(d.out).substr(at + key.size()));
    if (dest.empty()) {
      SetWhy(why, "no printer: set WOOFCALC_PRINTER (or --printer) or a default destination");
      return false;
    }
    if (!ValidDestination(dest)) {
      SetWhy(why, "the default destination is not a valid printer name");
      return false;
    }
  }
  const ProcessResult a =
      runner_.Run({"lpstat", "-a", dest}, "", kCLocale, queryTimeout_, progress);
  if (std::string f = Failure("lpstat", a); !f.empty()) {
    SetWhy(why, f);
    return false;
  }
  // One line per queue: "NAME accepting requests since ..." or "NAME not accepting requests ...".
  size_t start = 0;
  while (start < a.out.size()) {
    size_t end = a.out.find('\n', start);
    if (end == std::string::npos) end = a.out.size();
    const std::string_view line = std::string_view(a.out).substr(start, end - start);
    if (line.starts_with(dest + " accepting requests")) return true;
    if (line.starts_with(dest + " not accepting requests")) {
      SetWhy(why, dest + " is not accepting jobs");
      return false;
    }
    start = end + 1;
  }
  SetWhy(why, "the spooler does not know the printer " + dest);
  return false;
}

bool SpoolerPrinter::Send(std::string_view bytes, bool raw, std::string* why,
                          PrintProgress* progress) {
  auto [ok, dest] = ConfiguredDestination(why);
  if (!ok) return false;
  std::vector<std::string> argv = {"lp", "-s"};
  if (!dest.empty()) argv.insert(argv.end(), {"-d", dest});
  if (raw) argv.insert(argv.end(), {"-o", "raw"});
  const ProcessResult r = runner_.Run(argv, bytes, kCLocale, jobTimeout_, progress);
  if (std::string f = Failure("lp", r); !f.empty()) {
    SetWhy(why, f);
    return false;
  }
  if (!r.inputTaken) {
    SetWhy(why, "lp did not take the whole printout");
    return false;
  }
  return true;
}

bool RecordingPrinter::Ready(std::string* why, PrintProgress*) {
  ++readyCalls;
  if (!ready) SetWhy(why, reason);
  return ready;
}

bool RecordingPrinter::Send(std::string_view bytes, bool raw, std::string* why, PrintProgress*) {
  if (!acceptJobs) {
    SetWhy(why, reason);
    return false;
  }
  jobs.push_back(Job{std::string(bytes), raw});
  return true;
}

std::optional<PrintDestination> ParsePrintDestination(std::string_view text, std::string* why) {
  PrintDestination d;
  if (text == "lp") return d;
  if (text.starts_with("lp:")) {
    d.queue = std::string(text.substr(3));
    if (!ValidDestination(d.queue)) {
      SetWhy(why, "'" + d.queue +
                      "' is not a queue name (1 to 127 letters, digits, '-', '_' or '.', not "
                      "starting with '-')");
      return std::nullopt;
    }
    return d;
  }
  if (text.starts_with("file:")) {
    d.kind = PrintDestination::Kind::File;
    d.path = std::string(text.substr(5));
    if (d.path.empty() || d.path.back() == '/') {
      SetWhy(why, "file: needs the name of a file to write, such as file:graph.ps");
      return std::nullopt;
    }
    if (d.path.find('\0') != std::string::npos) {
      SetWhy(why, "the file name holds a NUL character");
      return std::nullopt;
    }
    return d;
  }
  // A queue named alone, as WOOFCALC_PRINTER has always taken it.
  if (ValidPrinterName(text)) {
    d.queue = std::string(text);
    return d;
  }
  SetWhy(why, "'" + std::string(text) + "' is not a destination: lp, lp:QUEUE or file:PATH");
  return std::nullopt;
}

namespace {

// Where the extension of a printout file's name begins: at the last point of the name, unless
// the name starts with it; the end of the path when there is none.
size_t ExtensionAt(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot <= nameStart ? path.size() : dot;
}

}  // namespace

std::string NumberedPath(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t dot = ExtensionAt(path);
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}

bool FilePrinter::Ready(std::string* why, PrintProgress*) {
  const std::string dir = DirectoryOf(path_);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetWhy(why, "the folder " + dir + " of the printout file does not exist");
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    SetWhy(why, "the folder " + dir + " cannot be written: " + std::strerror(errno));
    return false;
  }
  return true;
}

bool FilePrinter::Send(std::string_view bytes, bool, std::string* why, PrintProgress*) {
  // Written whole into a temporary file beside the target, then given the first free name of
  // PATH, PATH-2, ... without ever replacing a file. The null device takes the printout as it is.
  const size_t dot = ExtensionAt(path_);
  const std::string stem = path_.substr(0, dot);
  const std::string extension = path_.substr(dot);
  std::string used;
  if (auto failure = WriteNewFiles(stem, {{extension, std::string(bytes)}}, &used)) {
    SetWhy(why, *failure);
    return false;
  }
  written_ = used + extension;
  return true;
}

namespace {

PosixProcessRunner posixRunner;

// The device of the program: the destination chosen on the command line, or else the one that
// WOOFCALC_PRINTER names when printing (the spooler's default queue when it is unset or empty).
class DestinationPrinter : public PrinterDevice {
 public:
  bool Ready(std::string* why, PrintProgress* progress) override {
    PrinterDevice* d = Device(why);
    return d && d->Ready(why, progress);
  }
  bool Send(std::string_view bytes, bool raw, std::string* why, PrintProgress* progress) override {
    PrinterDevice* d = Device(why);
    return d && d->Send(bytes, raw, why, progress);
  }
  void Choose(const PrintDestination& d) { chosen_ = d; }

 private:
  PrinterDevice* Device(std::string* why) {
    std::optional<PrintDestination> d = chosen_;
    if (!d) {
      const char* v = std::getenv("WOOFCALC_PRINTER");
      const std::string text = v ? v : "";
      std::string reason;
      d = text.empty() ? PrintDestination{} : ParsePrintDestination(text, &reason);
      if (!d) {
        SetWhy(why, "WOOFCALC_PRINTER: " + reason);
        return nullptr;
      }
    }
    if (d->kind == PrintDestination::Kind::File) {
      file_.emplace(d->path);
      return &*file_;
    }
    spooler_.SetQueue(d->queue);
    return &spooler_;
  }

  std::optional<PrintDestination> chosen_;
  SpoolerPrinter spooler_{posixRunner};
  std::optional<FilePrinter> file_;
};

DestinationPrinter destinationPrinter;
PrinterDevice* currentPrinter = &destinationPrinter;

}  // namespace

bool SetPrintDestination(std::string_view text, std::string* why) {
  const std::optional<PrintDestination> d = ParsePrintDestination(text, why);
  if (!d) return false;
  destinationPrinter.Choose(*d);
  return true;
}

PrinterDevice& CurrentPrinter() {
  return *currentPrinter;
}

void SetPrinter(PrinterDevice* device) {
  currentPrinter = device ? device : &destinationPrinter;
}

}  // namespace woof
