#include "printengine/workers/worker_command_line.h"

#include <algorithm>
#include <cstdlib>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"

namespace tkr {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string DoubleToSingleQuotes(std::string text) {
  std::replace(text.begin(), text.end(), '"', '\'');
  return text;
}

std::string SingleToDoubleQuotes(std::string text) {
  std::replace(text.begin(), text.end(), '\'', '"');
  return text;
}

WorkerRowValues WorkerRowFromList(ColorListCtrl& list, int row) {
  auto cell = [&](int column) { return list.GetItemText(row, column); };
  WorkerRowValues v;
  v.printerUsed = cell(col::kPrinterUsed);
  v.moveTo = cell(col::kMoveTo);
  v.addonParameters = cell(col::kAddonParameters);
  v.processingParameters = cell(col::kProcessingParameters);
  v.balancedPrinters = cell(col::kBalancedPrinters);
  v.priority = std::atoi(cell(col::kPriority).c_str());
  v.printDirect = std::atoi(cell(col::kPrintDirect).c_str());
  v.moveToOnError = cell(col::kMoveToOnError);
  v.extraOptions = cell(col::kExtraOptions);
  v.profiling = cell(col::kProfiling);
  v.zipOptions = cell(col::kZipOptions);
  v.colorOptions = cell(col::kColorOptions);
  return v;
}

std::string BuildWorkerCommandLine(WorkerCommandKind kind, const WorkerProcessValues& process,
                                   const WorkerRowValues& row) {
  std::string line = process.serviceMode ? "-THREADS" : "-THREAD";
  line += " ";
  line += process.debugTrace ? "-D" : "";
  line += " -s -S -W2 -u" + std::to_string(process.profile);
  line += " -P" + Quoted(row.printerUsed);
  line += " -M" + Quoted(row.moveTo);
  std::string addon = row.addonParameters;
  if (kind == WorkerCommandKind::DirectPrint && addon.empty()) addon = "none";
  line += " -A" + (kind == WorkerCommandKind::AddonRow ? row.addonKind : std::string()) + Quoted(addon);
  const bool forms = row.processingParameters.rfind("-h", 0) == 0;
  line += std::string(" -R") + (forms ? "forms" : "pdf") + Quoted(DoubleToSingleQuotes(row.processingParameters));
  line += " -b" + Quoted(row.balancedPrinters);
  line += " -$" + std::to_string(row.priority);
  line += " -J" + std::to_string(row.printDirect);
  line += " -0" + Quoted(row.moveToOnError);
  line += " -k" + Quoted(row.extraOptions);
  line += " -y" + Quoted(row.profiling);
  line += " -z" + Quoted(row.zipOptions);
  line += " -@" + Quoted(row.colorOptions);
  line += " " + Quoted(row.file);
  line += " -p -q";
  return line;
}

}  // namespace tkr
