/*
 * Connects the insertion code's WQX hooks to entry points that the main dialog's loaded module
 * exports. Each hook looks its entry up by name when it is called, and gives 0 or an empty string
 * when the entry is missing. The hooks hold the dialog by reference, so it must outlive them.
 */
#include "app/shell/wqx_job_wiring.h"

#include <string>

#include "printengine/methods/addon_module.h"
#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "filelist/file_inserter.h"

namespace tkr {

namespace {

std::string Text(MainDialog& d, const char* entry) {
  auto* get = d.m_AddonWQX.EntryAs<TkrAddonWqxText>(entry);
  // A null result from the entry counts as empty text, because building a std::string from null is
  // undefined.
  const char* text = get ? get() : nullptr;
  return text ? std::string(text) : std::string();
}

}  // namespace

void InstallWqxJobHooks(MainDialog& d, InsertHooks& hooks) {
  WqxJobHooks& wqx = hooks.wqx;
  wqx.isJob = [&d](const std::string& path) {
    if (!d.m_AddonWQX.Loaded()) return 0;
    auto* isJob = d.m_AddonWQX.EntryAs<TkrAddonIsWqxJob>("isWQXJOB");
    if (!isJob) return 0;
    AddonTextBuffer name(path);
    return isJob(name.bytes);
  };
  wqx.load = [&d](const std::string& path) {
    auto* load = d.m_AddonWQX.EntryAs<TkrAddonLoadWqxJobFile>("LoadWQXJobFile");
    if (!load) return 0;
    AddonTextBuffer name(path);
    return load(name.bytes);
  };
  wqx.printer = [&d] { return Text(d, "GetWQXPrinter"); };
  wqx.monitorFolder = [&d] { return Text(d, "GetWQXmonFolder"); };
  wqx.userId = [&d] { return Text(d, "GetWQXUserID"); };
  wqx.traceOn = [] { return SupportTraceOn(); };
}

}  // namespace tkr
