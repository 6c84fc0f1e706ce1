/*
 * Binds the entry points of helper libraries to typed function members when a module object is
 * constructed. A library that did not load leaves the constructor early, so callers test Loaded()
 * before using the members.
 */
#include "documents/archive/helper_bridges.h"

#include <cstring>
#include <map>
#include <mutex>

#include "core/settings_folder.h"

namespace tkr {

ZephlockModule::ZephlockModule(const std::string& path) : HelperModule(path) {
  if (!Loaded()) return;
  Extract7zip = EntryAs<Extract7zipFn>("Extract7zip");
  GetProcessingStatus = EntryAs<StatusFn>("GetProcessingStatus");
}

SatchelryModule::SatchelryModule(const std::string& path) : HelperModule(path) {
  if (!Loaded()) return;
  ExtractPortfolio = EntryAs<ExtractAllFn>("ExtractPortfolio");
  ExtractPortfolioItem = EntryAs<ExtractItemFn>("ExtractPortfolioItem");
  ExtractPortfolioAnnot = EntryAs<ExtractAllFn>("ExtractPortfolioAnnot");
  ExtractPortfolioAnnotItem = EntryAs<ExtractItemFn>("ExtractPortfolioAnnotItem");
  GetFileCountAnnot = EntryAs<CountFn>("GetFileCountAnnot");
  GetFileCount = EntryAs<CountFn>("GetFileCount");
  GetFilenames = EntryAs<TextFn>("GetFilenames");
  GetFilenameNo = EntryAs<TextNoFn>("GetFilenameNo");
  GetProcessingFilename = EntryAs<TextFn>("GetProcessingFilename ");
  GetProcessingStatus = EntryAs<StatusFn>("GetProcessingStatus");
  Rename = EntryAs<RenameFn>("Rename");
}

// Callers with the same path text share one module, which the static map keeps until the program
// ends. The lock is held during loading, so two threads cannot load the same path twice.
std::shared_ptr<SatchelryModule> SharedSatchelry(const std::string& path) {
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<SatchelryModule>> loaded;
  std::lock_guard<std::mutex> lock(guard);
  auto found = loaded.find(path);
  if (found != loaded.end()) return found->second;
  auto module = std::make_shared<SatchelryModule>(path);
  // A failed load is returned but not remembered, so the next call tries again.
  if (module->Loaded()) loaded.emplace(path, module);
  return module;
}

// The gray list path is fixed here, so g_SettingsPath must be set beforehand.
OchrevaneModule::OchrevaneModule() : OchrevaneModule(DefaultPath(), SettingsFile(kGrayListFile)) {}

OchrevaneModule::OchrevaneModule(const std::string& path, const std::string& grayListFile) : HelperModule(path) {
  if (!Loaded()) return;
  AddPageToGrayList = EntryAs<AddPageFn>("AddPageToGrayList");
  SplitOnColor = EntryAs<SplitFn>("SplitOnColor");
  GetColorCount = EntryAs<CountFn>("GetColorCount");
  GetBWCount = EntryAs<CountFn>("GetBWCount");
  GetProcessingStatus = EntryAs<CountFn>("GetProcessingStatus");
  GetProcessingPage = EntryAs<CountFn>("GetProcessingPage");
  // Needed just once, so the entry stays local; a library without it is tolerated.
  if (auto* setList = EntryAs<SetPathFn>("SetGrayListFile")) setList(grayListFile.c_str());
}

HelperPathBuffer::HelperPathBuffer(const std::string& text) {
  // Strictly less leaves room for the ending zero; an embedded zero would cut the path short.
  // Callers must check fits, as a refused text is not copied.
  fits = text.size() < sizeof bytes && text.find('\0') == std::string::npos;
  if (fits) std::memcpy(bytes, text.data(), text.size());
}

}  // namespace tkr
