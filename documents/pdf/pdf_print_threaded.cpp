/*
 * Prints a PDF through a loaded library on a detached worker thread, while the calling thread
 * waits in short steps and runs a pump between them. A request may first go through an external
 * clean-up program, whose output replaces the source only if that run succeeds. The two threads
 * share a Job, held by both, in which the result is stored before the finished flag. A print that
 * outlasts the wait stays recorded in running_, and the next request must see it end before it can
 * start.
 */
#include "documents/pdf/pdf_print_threaded.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/paths.h"

extern char** environ;

namespace tkr {

GlimmerjetModule::GlimmerjetModule() : GlimmerjetModule(DefaultPath()) {}

GlimmerjetModule::GlimmerjetModule(const std::string& path) : HelperModule(path) {
  // Without a library the entry pointers keep their null defaults, and OnThreadPrint turns the
  // request down as NoLibrary.
  if (!Loaded()) return;
  PrintPDF = EntryAs<PrintPDFFn>("PrintPDF");
  PrintPDFPages = EntryAs<PrintPDFPagesFn>("PrintPDFPages");
  GetStatus = EntryAs<StatusFn>("GetStatus");
  NormalizeOff = EntryAs<IntFn>("NormalizeOff");
  NormalizeConditional = EntryAs<IntFn>("NormalizeConditional");
  StopPrinting = EntryAs<IntFn>("StopPrinting");
  RotatePageOdd = EntryAs<IntFn>("RotatePageOdd");
  RotatePageEven = EntryAs<IntFn>("RotatePageEven");
  RotatePageAll = EntryAs<IntFn>("RotatePageAll");
}

std::string GlimmerjetModule::DefaultPath() { return InstallPath("Glimmerjet.so"); }

namespace {

// Skips an entry the library lacks, so an optional setting that is missing does not stop the
// print.
void Call(GlimmerjetModule::IntFn* entry, int value) {
  if (entry) entry(value);
}

// Text that is no number gives 0, and the callers apply an angle only above 0: "90" is passed on
// as 90, while "", "abc" and "-90" leave the rotation at 0.
int Angle(const std::string& text) { return std::atoi(text.c_str()); }

// The time-out text in RunCleanProgram spells out the 10 minutes, so change both together.
constexpr auto kCleanLimit = std::chrono::minutes(10);

// Runs the clean-up program with the source and the destination as its
// arguments and the password on its standard input, never on its command
// line. True when it ran to the end with exit code 0.
bool RunCleanProgram(const std::string& program, const std::string& source, const std::string& target,
                     const std::string& password, const std::function<void()>& pump, std::string& why) {
  if (::access(program.c_str(), X_OK) != 0) {
    why = "The PDF clean-up program " + program + " is missing.";
    return false;
  }
  int sv[2];
  // Close-on-exec keeps both ends of the pair out of the child. The copy that dup2 makes on
  // standard input does not inherit that flag, so it is the one end the child gets.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    why = std::string("The PDF clean-up program cannot be started: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
  std::vector<std::string> args{"pstopdf", source, target};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop and stay
  // unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc) below.
  if (rc != 0) {
    ::close(sv[0]);
    why = "The PDF clean-up program " + program + " cannot be started: " + std::strerror(rc);
    return false;
  }
  ::shutdown(sv[0], SHUT_RD);
  size_t sent = 0;
  // A send may take only part of the password, so the loop goes on from what was sent. If the
  // child has already gone, MSG_NOSIGNAL turns the SIGPIPE into an error that ends the loop, and
  // the exit code decides the result. Closing the socket afterwards gives the child its end of
  // input.
  while (sent < password.size()) {
    ssize_t n = ::send(sv[0], password.data() + sent, password.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(sv[0]);
  auto deadline = std::chrono::steady_clock::now() + kCleanLimit;
  int status = 0;
  for (;;) {
    // Polled without blocking so that the pump keeps running about every 20 ms while the child
    // works.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      why = "The PDF clean-up program could not be watched.";
      return false;
    }
    // The blocking waitpid after the kill collects the child, which would otherwise remain as a
    // zombie.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      why = "The PDF clean-up program did not finish within 10 minutes.";
      return false;
    }
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal has no exit code, so it counts as a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "The PDF clean-up program could not clean the file.";
    return false;
  }
  return true;
}

}  // namespace

int PrintThroughLibrary(const GlimmerjetModule& library, const PdfPrintRequest& request) {
  // fitToPaper wins when both flags are set: fit gives 1, dontShrinkLarge alone gives 0, and
  // neither gives 2.
  const int scaleMode = request.fitToPaper ? 1 : request.dontShrinkLarge ? 0 : 2;
  // Every switch gets a definite value before the request's own angles are applied, so nothing set
  // for an earlier print carries over.
  Call(library.StopPrinting, 0);
  Call(library.NormalizeOff, 0);
  Call(library.NormalizeConditional, 1);
  Call(library.RotatePageOdd, 0);
  Call(library.RotatePageEven, 0);
  Call(library.RotatePageAll, 0);
  if (request.enableRotation) {
    if (request.rotateOddPages && Angle(request.oddPagesAngle) > 0)
      Call(library.RotatePageOdd, Angle(request.oddPagesAngle));
    if (request.rotateEvenPages && Angle(request.evenPagesAngle) > 0)
      Call(library.RotatePageEven, Angle(request.evenPagesAngle));
    if (request.rotateAllPages && Angle(request.allPagesAngle) > 0)
      Call(library.RotatePageAll, Angle(request.allPagesAngle));
  }
  const int autoRotate = request.dontAutoRotate ? 0 : 1;
  // A range needs both ends. With first 3 and last 0 the whole file is printed.
  if (request.firstPage != 0 && request.lastPage != 0) {
    // OnThreadPrint takes any result but 1 as a failure, so the 0 for a missing entry is reported
    // as Failed.
    if (!library.PrintPDFPages) return 0;
    return library.PrintPDFPages(request.file.c_str(), scaleMode, autoRotate, request.openPassword.c_str(),
                                 request.printer.c_str(), request.firstPage, request.lastPage,
                                 request.rotateAnticlockwise ? 1 : 0, request.alternateRenderer ? 1 : 0);
  }
  if (!library.PrintPDF) return 0;
  return library.PrintPDF(request.file.c_str(), scaleMode, autoRotate, request.openPassword.c_str(),
                          request.printer.c_str(), request.rotateAnticlockwise ? 1 : 0,
                          request.alternateRenderer ? 1 : 0);
}

// What the worker thread and the waiting thread share. The worker keeps the
// library and the request alive, so a print abandoned at the time-out can
// still end safely.
struct CPrintPDFThreaded::Job {
  std::shared_ptr<GlimmerjetModule> library;
  PdfPrintRequest request;
  std::atomic<bool> finished{false};
  std::atomic<int> result{0};
  // Wakes the waiting thread as soon as the print ends, rather than at the
  // end of its current step.
  std::mutex mutex;
  std::condition_variable ended;
};

CPrintPDFThreaded::CPrintPDFThreaded() : CPrintPDFThreaded(std::make_shared<GlimmerjetModule>()) {}

CPrintPDFThreaded::CPrintPDFThreaded(std::shared_ptr<GlimmerjetModule> library)
    : library_(std::move(library)), cleanProgram_(HelperModule::InstallPath("CleanPDF/pstopdf")) {}

// Does not wait for a worker that still runs; the worker holds its own share of the Job.
CPrintPDFThreaded::~CPrintPDFThreaded() = default;

PdfPrintOutcome CPrintPDFThreaded::PrintFile(const PdfPrintRequest& request) {
  std::string file = request.file;
  std::string cleanFolder;
  std::string cleaned;
  // While the program closes, the clean-up is skipped, and OnThreadPrint then refuses the print
  // itself.
  if (request.cleanFirst && !RefuseNewPrints) {
    std::string why;
    try {
      std::string pattern = paths::PrivateWorkFolder() + "/clean-XXXXXX";
      // mkdtemp writes the final name over the X characters, so it needs a writable buffer that
      // ends in a null character.
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      if (::mkdtemp(name.data())) cleanFolder = name.data();
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!cleanFolder.empty()) {
      // The copy keeps the file's own name inside the new folder: "/docs/a.pdf" becomes "a.pdf"
      // there.
      size_t slash = request.file.find_last_of('/');
      cleaned = cleanFolder + "/" + (slash == std::string::npos ? request.file : request.file.substr(slash + 1));
      // RunCleanProgram calls its pump without a check, and calling an empty std::function throws,
      // so a function that does nothing stands in. Exit code 0 alone is not enough: the output
      // must also be readable before it replaces the source.
      if (RunCleanProgram(cleanProgram_, request.file, cleaned, request.openPassword,
                          wait_.pump ? wait_.pump : std::function<void()>([] {}), why) &&
          ::access(cleaned.c_str(), R_OK) == 0)
        file = cleaned;
    }
    // A file that could not be cleaned is printed as it is.
    if (file != cleaned) Trace("PDF clean-up not used: " + why + "\r\n");
  }
  PdfPrintOutcome outcome = OnThreadPrint(request, file);
  if (!cleanFolder.empty()) {
    // With an error code remove_all reports a failed deletion without throwing, so the print's
    // outcome is still returned.
    std::error_code ec;
    std::filesystem::remove_all(cleanFolder, ec);
  }
  return outcome;
}

// Waits up to steps times step, by default 36000 x 100 ms = 3600 s, plus the time the pump takes.
// With zero steps it just reports the present state. An injected sleep runs its full step; the
// condition variable wakes early.
bool CPrintPDFThreaded::WaitFor(Job& job) {
  for (int i = 0; i < wait_.steps; ++i) {
    if (job.finished.load(std::memory_order_acquire)) return true;
    if (wait_.pump) wait_.pump();
    if (wait_.sleep) {
      wait_.sleep(wait_.step);
    } else {
      std::unique_lock<std::mutex> lock(job.mutex);
      job.ended.wait_for(lock, wait_.step, [&job] { return job.finished.load(std::memory_order_acquire); });
    }
  }
  return job.finished.load(std::memory_order_acquire);
}

PdfPrintOutcome CPrintPDFThreaded::OnThreadPrint(const PdfPrintRequest& request, const std::string& file) {
  Trace("PDF OnThreadPrint: " + file + " to printer: " + request.printer + "\r\n");
  PdfPrintOutcome outcome;
  if (running_) {
    // A print abandoned at an earlier time-out still runs: the library takes
    // one request at a time.
    if (!WaitFor(*running_)) {
      outcome.kind = PdfPrintOutcome::TimedOut;
      outcome.text = "PDF - An earlier PDF print has not finished";
      return outcome;
    }
    running_.reset();
  }
  // Checked after the wait above, since the flag can be set while that wait runs the pump.
  if (RefuseNewPrints) {
    outcome.kind = PdfPrintOutcome::Closing;
    outcome.text = "PDF - Not printed: the program is closing";
    return outcome;
  }
  if (!library_ || !library_->Loaded()) {
    outcome.kind = PdfPrintOutcome::NoLibrary;
    outcome.text = "PDF - The PDF print library cannot be used: " +
                   (library_ ? library_->LoadError() : std::string("none was given"));
    return outcome;
  }
  auto job = std::make_shared<Job>();
  job->library = library_;
  job->request = request;
  job->request.file = file;
  try {
    // The lambda captures the shared pointer by value, so the Job outlives this call even if the
    // wait below gives up.
    std::thread([job] {
      job->result.store(PrintThroughLibrary(*job->library, job->request));
      {
        // Setting the flag under the mutex keeps it from changing between the waiter's test and
        // its sleep. Without the lock the notification could be missed and the waiter would sleep
        // out its step.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->finished.store(true, std::memory_order_release);
      }
      job->ended.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    Trace("PDF Thread 0 not started! : " + std::to_string(e.code().value()) + "\r\n");
    outcome.kind = PdfPrintOutcome::NoThread;
    outcome.text = "PDF - The PDF print thread cannot be started";
    return outcome;
  }
  Trace("PDF Started thread\r\n");
  // Recorded only once the thread exists; a failed start leaves running_ empty and does not hold
  // up the next request.
  running_ = job;
  bool finished = WaitFor(*job);
  Trace("PDF Ended thread\r\n");
  // running_ is kept here, so the next request waits for this worker first.
  if (!finished) {
    outcome.kind = PdfPrintOutcome::TimedOut;
    outcome.text = "PDF - The PDF print did not finish within an hour";
    return outcome;
  }
  running_.reset();
  // The result was stored before the finished flag, so it is complete once WaitFor returned true.
  outcome.code = job->result.load();
  Trace("PrintPDF status ret: " + std::to_string(outcome.code) + "\r\n");
  outcome.kind = outcome.code == 1 ? PdfPrintOutcome::Printed : PdfPrintOutcome::Failed;
  // A success is reported as code 0, not as the library's 1. A Failed outcome can also carry 0, so
  // callers must test the kind.
  if (outcome.ok()) outcome.code = 0;
  return outcome;
}

}  // namespace tkr
