/*
 * Starts the script set for one of four moments, before or after a scan or a single file, and
 * either waits for it or lets it run on. RunMonitorScript and RunItemScript unpack the options
 * text, pick the step and hand it to Run, which builds the argument vector and starts the process.
 * Run then passes the child to Wait or puts it in running_, the list Wait also adds to when a stop
 * is requested. Run calls Reap first, so overdue scripts are ended by a later run or by a caller's
 * own Reap.
 */
#include "monitor/scripts/monitor_scripts.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "monitor/profiles/monitor_profiles.h"
#include "monitor/profiles/packed_options.h"
#include "monitor/remote/source_host.h"
#include "monitor/scripts/environment_paths.h"
#include "platform/core/paths.h"
#include "platform/process/command_line.h"

namespace tkr::monitor {
namespace {

// Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1 ms reads as 1, not 0.
std::string LimitText(std::chrono::milliseconds limit) {
  return std::to_string((limit.count() + 999) / 1000) + " seconds";
}

}  // namespace

std::string FileTimeStamp() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d.%.2d.%.2d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

RunScriptOptions ParseScriptOptions(std::string_view text) {
  RunScriptOptions o;
  std::vector<std::string> f = SplitPackedOptions(text);
  // Four fields belong to each step, in this order: field 6 goes to steps[1] (6 / 4) as case 2 (6
  // % 4), the parameters of scanAfter. Another order here would give stored texts to the wrong
  // script.
  ScriptStep* steps[] = {&o.scanBefore, &o.scanAfter, &o.itemBefore, &o.itemAfter};
  for (size_t i = 0; i < f.size() && i < 16; ++i) {
    ScriptStep& s = *steps[i / 4];
    switch (i % 4) {
      case 0: s.file = PackedText(f[i]); break;
      case 1: s.wait = PackedNumber(f[i]); break;
      case 2: s.params = PackedText(f[i]); break;
      case 3: s.passArgument = PackedNumber(f[i]); break;
    }
  }
  return o;
}

MonitorScripts::MonitorScripts(const MonitorProfiles& profiles, SourceHost& host, std::chrono::milliseconds timeLimit)
    : profiles_(profiles), host_(host), timeLimit_(timeLimit) {}

ScriptOutcome MonitorScripts::RunMonitorScript(int profile, const std::string& params, bool after) {
  RunScriptOptions o = ParseScriptOptions(params);
  const ScriptStep& step = after ? o.scanAfter : o.scanBefore;
  // The folder as the scan sees it, so that the script can work in it.
  std::string folder = paths::ToSlashes(ExpandEnvironmentVariables(profiles_.Get(profile, ProfileKey::MONITORPATH)));
  // One flag decides two things: whether the folder goes first and whether the script works in its
  // own folder.
  bool pass = step.passArgument != 0;
  return Run(step, folder, pass, pass);
}

ScriptOutcome MonitorScripts::RunItemScript(int /*row*/, const std::string& params, bool after,
                                            const std::string& fileName) {
  RunScriptOptions o = ParseScriptOptions(params);
  const ScriptStep& step = after ? o.itemAfter : o.itemBefore;
  return Run(step, fileName, step.passArgument != 0, true);
}

ScriptOutcome MonitorScripts::Run(const ScriptStep& step, const std::string& firstArgument, bool passFirst,
                                  bool workInScriptFolder) {
  Reap();
  ScriptOutcome out;
  if (step.file.empty()) {
    host_.Trace("Scripting activated but No script to run\r\n");
    host_.SetStatusText("");
    return out;
  }
  std::error_code ec;
  std::string file = paths::ToSlashes(step.file);
  // Made absolute before the child gets a working folder of its own, which a relative name could
  // otherwise be resolved against. If this fails, the name stays as given.
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (!ec) file = absolute.string();

  host_.SetStatusText("Running script: " + step.file);
  host_.Trace(FileTimeStamp() + " - Running script: '" + step.file + "' started\r\n");
  std::string why;
  std::vector<std::string> argv = process::ScriptArgv(file, &why);
  // An empty vector means that there is nothing to start; why then becomes the outcome's error
  // below.
  if (!argv.empty()) {
    if (passFirst) argv.push_back(firstArgument);
    for (std::string& token : process::SplitCommandLine(step.params)) argv.push_back(std::move(token));
    process::SpawnRequest request;
    // Copied before argv is moved away on the next line.
    request.executable = argv.front();
    request.argv = std::move(argv);
    if (workInScriptFolder) request.workingFolder = paths::FolderPart(file);
    process::Child child;
    if (child.Start(request, &why)) {
      if (step.wait) {
        out = Wait(child, file);
      } else {
        out.started = true;
        // The start time goes into the list with the child, because Reap measures the limit from
        // it.
        running_.push_back({std::move(child), file, std::chrono::steady_clock::now()});
      }
    } else {
      why = "The script \"" + file + "\" could not be started: " + why;
    }
  }
  if (!out.started) {
    out.error = why;
    host_.Trace(why + "\r\n");
  }
  host_.Trace(FileTimeStamp() + " - Running script '" + step.file + "' finished\r\n");
  host_.SetStatusText("");
  return out;
}

ScriptOutcome MonitorScripts::Wait(process::Child& child, const std::string& file) {
  ScriptOutcome out;
  out.started = true;
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    // Polled before the clock is checked, so a script that has ended by now keeps its own exit
    // code even when the limit has passed.
    process::Status status = child.Poll();
    if (status.state != process::State::Running) {
      out.waited = true;
      out.exitCode = status.exitCode;
      if (status.state == process::State::Crashed)
        out.error = "The script \"" + file + "\" ended abnormally: " + status.detail;
      return out;
    }
    if (std::chrono::steady_clock::now() - since >= timeLimit_) {
      child.End(process::kCrashedExitCode);
      child.Wait();
      out.waited = true;
      out.timedOut = true;
      out.exitCode = process::kCrashedExitCode;
      out.error = "The script \"" + file + "\" did not end within " + LimitText(timeLimit_) + " and was stopped.";
      host_.Trace(out.error + "\r\n");
      return out;
    }
    // A stop ends the wait, not the script: it runs on under the time limit.
    if (host_.StopRequested()) {
      // Keeps the first start time, so the time already waited counts towards the limit. waited
      // stays false, so exitCode holds no result here.
      running_.push_back({std::move(child), file, since});
      return out;
    }
    host_.PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// No caller waits for these scripts any more: their exit codes are dropped, and an overrun shows
// only in the trace.
size_t MonitorScripts::Reap() {
  auto now = std::chrono::steady_clock::now();
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->child.Poll().state != process::State::Running) {
      it = running_.erase(it);
    } else if (now - it->since >= timeLimit_) {
      it->child.End(process::kCrashedExitCode);
      it->child.Wait();
      host_.Trace("The script \"" + it->file + "\" did not end within " + LimitText(timeLimit_) + " and was stopped.\r\n");
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
  return running_.size();
}

}  // namespace tkr::monitor
