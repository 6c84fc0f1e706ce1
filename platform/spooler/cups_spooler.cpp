#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/spooler/spooler.h"

namespace tkr::spooler {
namespace {

struct DestList {
  int count = 0;
  cups_dest_t* dests = nullptr;
  DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~DestList() { cupsFreeDests(count, dests); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  cups_dest_t* Find(const std::string& name) const {
    return name.empty() ? nullptr : cupsGetDest(name.c_str(), nullptr, count, dests);
  }
};

using DestListPtr = std::shared_ptr<const DestList>;

// What the open DestinationCacheScope has learnt so far.
struct DestinationFacts {
  int scopes = 0;
  unsigned generation = 0;  // counts the forgettings, so an answer asked before one is not kept
  std::optional<DestListPtr> list;
  std::optional<std::string> defaultName;
  std::map<std::string, std::string> ports;
  std::map<std::string, bool> exists;
  std::map<std::string, std::vector<Bin>> bins;
};

std::mutex g_factsMutex;
DestinationFacts g_facts;

void ForgetDestinationFacts() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  const int scopes = g_facts.scopes;
  const unsigned generation = g_facts.generation + 1;
  g_facts = DestinationFacts{};
  g_facts.scopes = scopes;
  g_facts.generation = generation;
}

// One answer: the kept one inside a scope, else asked (without the lock, as
// the print server may be slow) and kept while no forgetting came between.
template <typename Value>
Value Remembered(const std::function<const Value*(DestinationFacts&)>& find,
                 const std::function<void(DestinationFacts&, const Value&)>& keep, const std::function<Value()>& ask) {
  unsigned generation;
  {
    std::lock_guard<std::mutex> lock(g_factsMutex);
    if (const Value* kept = find(g_facts)) return *kept;
    generation = g_facts.generation;
  }
  Value value = ask();
  std::lock_guard<std::mutex> lock(g_factsMutex);
  if (g_facts.scopes > 0 && g_facts.generation == generation && !find(g_facts)) keep(g_facts, value);
  return value;
}

// An answer that stands alone: the list, the default.
template <typename Value>
Value Remembered(std::optional<Value> DestinationFacts::*kept, const std::function<Value()>& ask) {
  return Remembered<Value>([kept](DestinationFacts& f) { return (f.*kept) ? &*(f.*kept) : nullptr; },
                           [kept](DestinationFacts& f, const Value& v) { f.*kept = v; }, ask);
}

// An answer about one destination.
template <typename Value>
Value Remembered(std::map<std::string, Value> DestinationFacts::*kept, const std::string& name,
                 const std::function<Value()>& ask) {
  return Remembered<Value>(
      [kept, &name](DestinationFacts& f) {
        auto it = (f.*kept).find(name);
        return it == (f.*kept).end() ? nullptr : &it->second;
      },
      [kept, &name](DestinationFacts& f, const Value& v) { (f.*kept).emplace(name, v); }, ask);
}

// The destination list: the kept one inside a scope, else a fresh one.
DestListPtr Destinations() {
  return Remembered<DestListPtr>(&DestinationFacts::list, [] { return std::make_shared<const DestList>(); });
}

struct IppDeleter {
  void operator()(ipp_t* p) const { ippDelete(p); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

std::string PrinterUri(const std::string& name) {
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
                   name.c_str());
  return uri;
}

// Get-Printer-Attributes for one destination; null when the server has no such printer.
IppPtr PrinterAttributes(const std::string& name, const std::vector<const char*>& wanted) {
  if (name.empty()) return nullptr;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(wanted.size()),
                nullptr, wanted.data());
  IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) return nullptr;
  return response;
}

std::string Text(ipp_t* ipp, const char* name, ipp_tag_t tag = IPP_TAG_ZERO) {
  ipp_attribute_t* a = ippFindAttribute(ipp, name, tag);
  const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

// The options a job gets from its destination: the user's and the server's
// defaults, under the options the caller gives (as lp does).
int JobOptions(const std::string& destination, const Options& given, cups_option_t** out) {
  int n = 0;
  for (const auto& [name, value] : given) n = cupsAddOption(name.c_str(), value.c_str(), n, out);
  DestListPtr list = Destinations();
  if (cups_dest_t* dest = list->Find(destination))
    for (int i = 0; i < dest->num_options; ++i)
      if (!cupsGetOption(dest->options[i].name, n, *out))
        n = cupsAddOption(dest->options[i].name, dest->options[i].value, n, out);
  return n;
}

// libcups takes the user's default from LPDEST, else from PRINTER unless it
// is "lp", before lpoptions. Where one of them is set, the lpoptions default
// is not the one this session prints on: the variables are changed instead,
// so that this process and the programs it starts see the new default, and
// the user's lpoptions are left alone (a restore would otherwise write the
// variable's printer into them). Only variables already set are changed, so
// the environment never grows under other threads.
bool EnvironmentNamesDefault() {
  const char* printer = std::getenv("PRINTER");
  return std::getenv("LPDEST") || (printer && std::string(printer) != "lp");
}

bool SetDefaultInEnvironment(const std::string& name) {
  if (!EnvironmentNamesDefault()) return false;
  if (std::getenv("LPDEST")) ::setenv("LPDEST", name.c_str(), 1);
  const char* printer = std::getenv("PRINTER");
  if (printer && std::string(printer) != "lp") ::setenv("PRINTER", name.c_str(), 1);
  return true;
}

// Writing a list writes its default too. While a variable names the default
// libcups marks that one in the list, so the list gets the default the user's
// lpoptions hold (libcups does not report it then) before it is written.
void KeepUserOptionsDefault(int count, cups_dest_t* dests) {
  if (!EnvironmentNamesDefault()) return;
  std::string kept;
  if (const char* home = std::getenv("HOME")) {
    std::ifstream in(std::string(home) + "/.cups/lpoptions");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Default ", 0) == 0) kept = line.substr(8, line.find(' ', 8) - 8);
  }
  for (int i = 0; i < count; ++i) {
    std::string name = dests[i].name;
    if (dests[i].instance) name += std::string("/") + dests[i].instance;
    dests[i].is_default = !kept.empty() && name == kept;
  }
}

std::string LastError() {
  const char* s = cupsLastErrorString();
  return s && *s ? s : "the print server did not answer";
}

std::mutex g_ownJobsMutex;
std::deque<OwnJob> g_ownJobs;
long g_ownJobSequence = 0;
constexpr std::size_t kOwnJobsKept = 64;

std::string BaseName(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Get-Jobs answers page by page; this many jobs a page.
constexpr int kJobsPage = 500;

class Cups final : public Spooler {
 public:
  std::vector<Destination> ListDestinations() override {
    std::vector<Destination> out;
    DestListPtr list = Destinations();
    for (int i = 0; i < list->count; ++i) {
      const cups_dest_t& d = list->dests[i];
      if (d.instance) continue;
      Destination dest;
      dest.name = d.name;
      dest.isDefault = d.is_default != 0;
      const char* state = cupsGetOption("printer-state", d.num_options, d.options);
      dest.state = state ? std::atoi(state) : 0;
      const char* info = cupsGetOption("printer-info", d.num_options, d.options);
      dest.info = info ? info : "";
      const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
      dest.deviceUri = uri ? uri : PortOf(dest.name);
      out.push_back(std::move(dest));
    }
    return out;
  }

  bool PrinterExists(const std::string& name) override {
    return Remembered<bool>(&DestinationFacts::exists, name,
                            [&] { return PrinterAttributes(name, {"printer-name"}) != nullptr; });
  }

  std::string PortOf(const std::string& name) override {
    return Remembered<std::string>(&DestinationFacts::ports, name, [&] {
      IppPtr attrs = PrinterAttributes(name, {"device-uri"});
      return attrs ? Text(attrs.get(), "device-uri") : "";
    });
  }

  std::string GetDefaultDestination() override {
    return Remembered<std::string>(&DestinationFacts::defaultName, [] {
      cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
      std::string name = dest ? dest->name : "";
      cupsFreeDests(dest ? 1 : 0, dest);
      return name;
    });
  }

  bool SetDefaultDestination(const std::string& name) override {
    // A process whose default lives in its environment may have had none:
    // putting "none" back empties the variable again.
    if (name.empty() && std::getenv("LPDEST")) {
      ::setenv("LPDEST", "", 1);
      ForgetDestinationFacts();
      return true;
    }
    // A list of its own: it is changed and written back.
    DestList list;
    cups_dest_t* target = list.Find(name);
    if (!target) return false;
    if (SetDefaultInEnvironment(name)) {
      ForgetDestinationFacts();
      return true;
    }
    for (int i = 0; i < list.count; ++i) list.dests[i].is_default = 0;
    target->is_default = 1;
    const bool written = cupsSetDests2(CUPS_HTTP_DEFAULT, list.count, list.dests) == 0;
    ForgetDestinationFacts();
    return written;
  }

  Options DestinationOptions(const std::string& name) override {
    Options out;
    DestListPtr list = Destinations();
    if (cups_dest_t* dest = list->Find(name))
      for (int i = 0; i < dest->num_options; ++i) out.emplace_back(dest->options[i].name, dest->options[i].value);
    return out;
  }

  bool WriteDestinationDefaults(const std::string& name, const Options& options) override {
    DestList list;
    cups_dest_t* dest = list.Find(name);
    if (!dest) return false;
    KeepUserOptionsDefault(list.count, list.dests);
    for (const auto& [option, value] : options)
      dest->num_options = value.empty()
                              ? cupsRemoveOption(option.c_str(), dest->num_options, &dest->options)
                              : cupsAddOption(option.c_str(), value.c_str(), dest->num_options, &dest->options);
    const bool written = cupsSetDests2(CUPS_HTTP_DEFAULT, list.count, list.dests) == 0;
    ForgetDestinationFacts();
    return written;
  }

  std::vector<Bin> Bins(const std::string& name) override {
    return Remembered<std::vector<Bin>>(&DestinationFacts::bins, name, [&] { return AskBins(name); });
  }

 private:
  static std::vector<Bin> AskBins(const std::string& name) {
    std::vector<Bin> bins = PpdBins(name);
    if (!bins.empty()) return bins;
    IppPtr attrs = PrinterAttributes(name, {"media-source-supported"});
    ipp_attribute_t* a = attrs ? ippFindAttribute(attrs.get(), "media-source-supported", IPP_TAG_ZERO) : nullptr;
    for (int i = 0; a && i < ippGetCount(a); ++i) {
      const char* value = ippGetString(a, i, nullptr);
      if (value) bins.push_back({static_cast<int>(bins.size()) + 1, std::string(value).substr(0, 24), "media-source", value});
    }
    return bins;
  }

 public:
  int SubmitFile(const std::string& destination, const std::string& path, const std::string& jobName,
                 const Options& options, std::string& error) override {
    cups_option_t* opts = nullptr;
    int n = JobOptions(destination, options, &opts);
    int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, destination.c_str(), path.c_str(), jobName.c_str(), n, opts);
    cupsFreeOptions(n, opts);
    if (id <= 0) {
      error = LastError();
      return 0;
    }
    NoteOwnJob(destination, path, id);
    return id;
  }

  int SubmitBytes(const std::string& destination, const std::string& bytes, const std::string& jobName,
                  const Options& options, std::string& error) override {
    cups_option_t* opts = nullptr;
    int n = JobOptions(destination, options, &opts);
    int id = cupsCreateJob(CUPS_HTTP_DEFAULT, destination.c_str(), jobName.c_str(), n, opts);
    cupsFreeOptions(n, opts);
    if (id <= 0) {
      error = LastError();
      return 0;
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, destination.c_str(), id, jobName.c_str(), CUPS_FORMAT_RAW, 1) ==
              HTTP_STATUS_CONTINUE;
    for (std::size_t at = 0; ok && at < bytes.size(); at += 65536)
      ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at)) ==
           HTTP_STATUS_CONTINUE;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.c_str()) != IPP_STATUS_OK) ok = false;
    if (!ok) {
      error = LastError();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.c_str(), id, 0);
      return 0;
    }
    NoteOwnJob(destination, jobName, id);
    return id;
  }

  std::vector<JobInfo> ListJobs(const std::string& destination, bool all) override {
    std::vector<JobInfo> out;
    if (all) ReadJobsFrom(destination, 1, out);
    else GetJobs(destination, "not-completed", 0, 0, out);
    return out;
  }

  bool ReadJobs(const std::string& destination, std::vector<JobInfo>& jobs) override {
    return ReadJobsFrom(destination, 1, jobs);
  }

  bool ReadActiveJobs(const std::string& destination, std::vector<JobInfo>& jobs) override {
    return GetJobs(destination, "not-completed", 0, 0, jobs);
  }

  // The server answers a long history only in part: ask page by page, each
  // from the id after the last one seen, until a page comes back short.
  bool ReadJobsFrom(const std::string& destination, int firstId, std::vector<JobInfo>& jobs) override {
    jobs.clear();
    std::vector<JobInfo> page;
    int from = std::max(firstId, 1);
    for (;;) {
      if (!GetJobs(destination, "all", from, kJobsPage, page)) return false;
      int highest = 0;
      for (JobInfo& job : page) {
        highest = std::max(highest, job.id);
        if (job.id >= firstId) jobs.push_back(std::move(job));
      }
      if (static_cast<int>(page.size()) < kJobsPage || highest < from) break;
      from = highest + 1;
    }
    std::sort(jobs.begin(), jobs.end(), [](const JobInfo& a, const JobInfo& b) { return a.id < b.id; });
    return true;
  }

  bool ReadJob(const std::string& /*destination*/, int jobId, JobInfo& job) override {
    char uri[256];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    AddWantedJobAttributes(request);
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) return false;
    std::vector<JobInfo> jobs;
    ReadJobAttributes(response.get(), jobs);
    if (jobs.empty() || jobs.front().id != jobId) return false;
    job = std::move(jobs.front());
    return true;
  }

  int NextJobId(const std::string& destination, int atLeast) override {
    // Without an id known from before, start near the top: the newest
    // finished jobs come first in the server's answer, and the jobs still
    // queued are few. Every job from there on is read, so the guess only
    // saves reading the history, it never decides.
    int from = std::max(atLeast, 1);
    if (atLeast <= 0) {
      std::vector<JobInfo> jobs;
      if (!GetJobs(destination, "completed", 0, 20, jobs)) return 0;
      std::vector<JobInfo> active;
      if (!GetJobs(destination, "not-completed", 0, 0, active)) return 0;
      int guess = 0;
      for (const JobInfo& j : jobs) guess = std::max(guess, j.id);
      for (const JobInfo& j : active) guess = std::max(guess, j.id);
      from = std::max(guess, 1);
    }
    std::vector<JobInfo> later;
    if (!ReadJobsFrom(destination, from, later)) return 0;
    int next = from;
    for (const JobInfo& j : later) next = std::max(next, j.id + 1);
    return next;
  }

  std::vector<std::string> PrinterStateReasons(const std::string& name) override {
    std::vector<std::string> out;
    IppPtr attrs = PrinterAttributes(name, {"printer-state-reasons"});
    ipp_attribute_t* a = attrs ? ippFindAttribute(attrs.get(), "printer-state-reasons", IPP_TAG_ZERO) : nullptr;
    for (int i = 0; a && i < ippGetCount(a); ++i)
      if (const char* reason = ippGetString(a, i, nullptr)) out.emplace_back(reason);
    return out;
  }

  bool ListLocalQueues(std::vector<LocalQueue>& queues) override {
    queues.clear();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kWanted[] = {"printer-name",          "device-uri",       "printer-state",
                                          "printer-state-reasons", "queued-job-count", "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6, nullptr, kWanted);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response) return false;
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return true;  // no printers at all
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return false;
    LocalQueue queue;
    int type = 0;
    auto flush = [&] {
      if (!queue.name.empty() && !(type & CUPS_PRINTER_REMOTE)) queues.push_back(queue);
      queue = LocalQueue{};
      type = 0;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
      const char* name = ippGetName(a);
      if (!name) {
        flush();
        continue;
      }
      if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
      const std::string n = name;
      const char* text = ippGetString(a, 0, nullptr);
      if (n == "printer-name") queue.name = text ? text : "";
      else if (n == "device-uri") queue.port = text ? text : "";
      else if (n == "printer-state") queue.state = ippGetInteger(a, 0);
      else if (n == "queued-job-count") queue.jobs = ippGetInteger(a, 0);
      else if (n == "printer-type") type = ippGetInteger(a, 0);
      else if (n == "printer-state-reasons")
        for (int i = 0; i < ippGetCount(a); ++i)
          if (const char* reason = ippGetString(a, i, nullptr)) queue.reasons.emplace_back(reason);
    }
    flush();
    return true;
  }

  QueueCommandResult RunQueueCommand(const std::string& name, QueueCommand command) override {
    if (name.empty()) return QueueCommandResult::NotOpened;
    const ipp_op_t op = command == QueueCommand::Pause    ? IPP_OP_PAUSE_PRINTER
                        : command == QueueCommand::Resume ? IPP_OP_RESUME_PRINTER
                                                          : IPP_OP_CANCEL_JOBS;
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    if (!response) return QueueCommandResult::NotOpened;  // no server to ask
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return QueueCommandResult::Done;
    switch (status) {
      case IPP_STATUS_ERROR_NOT_FOUND:
      case IPP_STATUS_ERROR_FORBIDDEN:
      case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
      case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        return QueueCommandResult::NotOpened;
      default:
        return QueueCommandResult::Refused;
    }
  }

  bool SetJobPriority(const std::string& destination, int jobId, int priority) override {
    char uri[256];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
    ipp_t* request = ippNewRequest(IPP_OP_SET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority", std::clamp(priority, 1, 100));
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
    return response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  }

 private:
  static void AddWantedJobAttributes(ipp_t* request) {
    static const char* const kWanted[] = {"job-id",          "job-name",           "job-state",
                                          "job-priority",    "job-impressions",    "job-impressions-completed",
                                          "time-at-creation", "job-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 8, nullptr, kWanted);
  }

  // Get-Jobs for one destination: `which` jobs ("all", "not-completed",
  // "completed"), from job id `firstId` on when it is above 0, at most
  // `limit` when it is above 0.
  static bool GetJobs(const std::string& destination, const char* which, int firstId, int limit,
                      std::vector<JobInfo>& out) {
    out.clear();
    if (destination.empty()) return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(destination).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    if (firstId > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", firstId);
    if (limit > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
    AddWantedJobAttributes(request);
    IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) return false;
    ReadJobAttributes(response.get(), out);
    return true;
  }

  static void ReadJobAttributes(ipp_t* response, std::vector<JobInfo>& out) {
    JobInfo job;
    auto flush = [&] {
      if (job.id > 0) out.push_back(job);
      job = JobInfo{};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      if (!name) {  // separator between jobs
        flush();
        continue;
      }
      if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
      std::string n = name;
      if (n == "job-id") job.id = ippGetInteger(a, 0);
      else if (n == "job-name") job.name = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
      else if (n == "job-state") job.state = ippGetInteger(a, 0);
      else if (n == "job-priority") job.priority = ippGetInteger(a, 0);
      else if (n == "job-impressions") job.pages = ippGetInteger(a, 0);
      else if (n == "job-impressions-completed") {
        job.pagesPrinted = ippGetInteger(a, 0);
        if (job.pages == 0) job.pages = job.pagesPrinted;
      } else if (n == "time-at-creation") job.created = ippGetInteger(a, 0);
      else if (n == "job-state-reasons")
        for (int i = 0; i < ippGetCount(a); ++i)
          if (const char* reason = ippGetString(a, i, nullptr)) job.reasons.emplace_back(reason);
    }
    flush();
  }

  // The InputSlot choices of the destination's PPD, when it has one.
  static std::vector<Bin> PpdBins(const std::string& name) {
    std::vector<Bin> bins;
    if (name.empty()) return bins;
    const char* file = cupsGetPPD2(CUPS_HTTP_DEFAULT, name.c_str());
    if (!file) return bins;
    std::string path = file;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (ppd_file_t* ppd = ppdOpenFile(path.c_str())) {
      if (ppd_option_t* slot = ppdFindOption(ppd, "InputSlot"))
        for (int i = 0; i < slot->num_choices; ++i) {
          const ppd_choice_t& c = slot->choices[i];
          std::string text = c.text[0] ? c.text : c.choice;
          bins.push_back({i + 1, text.substr(0, 24), "InputSlot", c.choice});
        }
      ppdClose(ppd);
    }
#pragma GCC diagnostic pop
    unlink(path.c_str());
    return bins;
  }
};

Spooler* g_override = nullptr;

}  // namespace

Spooler& CupsSpooler() {
  static Cups cups;
  return cups;
}

DestinationCacheScope::DestinationCacheScope() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  ++g_facts.scopes;
}

DestinationCacheScope::~DestinationCacheScope() {
  std::lock_guard<std::mutex> lock(g_factsMutex);
  if (--g_facts.scopes > 0) return;
  const unsigned generation = g_facts.generation + 1;
  g_facts = DestinationFacts{};
  g_facts.generation = generation;
}

void NoteOwnJob(const std::string& destination, const std::string& document, int id) {
  std::lock_guard<std::mutex> lock(g_ownJobsMutex);
  g_ownJobs.push_back({++g_ownJobSequence, destination, document, id});
  if (g_ownJobs.size() > kOwnJobsKept) g_ownJobs.pop_front();
}

long NextOwnJobSequence() {
  std::lock_guard<std::mutex> lock(g_ownJobsMutex);
  return g_ownJobSequence + 1;
}

std::optional<OwnJob> FindOwnJob(const std::string& document, long fromSequence) {
  std::lock_guard<std::mutex> lock(g_ownJobsMutex);
  const std::string name = BaseName(document);
  std::optional<OwnJob> byName;
  for (auto job = g_ownJobs.rbegin(); job != g_ownJobs.rend() && job->sequence >= fromSequence; ++job) {
    if (job->document == document) return *job;
    if (!byName && !name.empty() && BaseName(job->document) == name) byName = *job;
  }
  return byName;
}

Spooler& SystemSpooler() { return g_override ? *g_override : CupsSpooler(); }

void SetSystemSpooler(Spooler* spooler) { g_override = spooler; }

void KeepDefaultDestinationInProcess() {
  if (EnvironmentNamesDefault()) return;
  // With no default at all the variable is pinned empty: libcups then finds
  // no default, as before, and a switch still stays in this process instead
  // of writing the user's lpoptions that other workers read.
  ::setenv("LPDEST", CupsSpooler().GetDefaultDestination().c_str(), 1);
}

}  // namespace tkr::spooler
