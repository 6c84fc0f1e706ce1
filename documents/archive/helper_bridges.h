#pragma once
// Bridges to the helper libraries that unpack 7-Zip archives (Zephlock.so),
// take the embedded and attached files out of PDF documents (Satchelry.so)
// and split PDF documents by colour (Ochrevane.so). A bridge is made for one use and destroyed after it, so
// each use loads and frees its library once; the PDF attachment library is
// the exception (SharedSatchelry). A library that is missing or refused
// leaves the bridge unloaded and every entry null.
#include <memory>
#include <string>

#include "platform/core/helper_module.h"

namespace tkr {

class ZephlockModule : public HelperModule {
 public:
  // Unpacks the archive into the folder. Above 0: that many files were
  // unpacked; 0: nothing was; below 0: an entry was refused or failed after
  // the files before it were unpacked (they stay).
  using Extract7zipFn = int(const char* archive, char* folder);
  using StatusFn = int();

  ZephlockModule() : ZephlockModule(DefaultPath()) {}
  explicit ZephlockModule(const std::string& path);

  Extract7zipFn* Extract7zip = nullptr;
  StatusFn* GetProcessingStatus = nullptr;

  static std::string DefaultPath() { return InstallPath("Zephlock.so"); }
};

class SatchelryModule : public HelperModule {
 public:
  using ExtractAllFn = int(const char* pdf, char* folder, const char* password);
  using ExtractItemFn = void(const char* pdf, char* folder, const char* password, int item);
  using CountFn = int(const char* pdf, const char* password);
  using TextFn = const char*();
  using TextNoFn = const char*(int);
  using StatusFn = int();
  using RenameFn = void(int mode, int counter);

  SatchelryModule() : SatchelryModule(DefaultPath()) {}
  explicit SatchelryModule(const std::string& path);

  ExtractAllFn* ExtractPortfolio = nullptr;
  ExtractItemFn* ExtractPortfolioItem = nullptr;
  ExtractAllFn* ExtractPortfolioAnnot = nullptr;
  ExtractItemFn* ExtractPortfolioAnnotItem = nullptr;
  CountFn* GetFileCountAnnot = nullptr;
  CountFn* GetFileCount = nullptr;
  TextFn* GetFilenames = nullptr;
  TextNoFn* GetFilenameNo = nullptr;
  TextFn* GetProcessingFilename = nullptr;
  StatusFn* GetProcessingStatus = nullptr;
  RenameFn* Rename = nullptr;

  static std::string DefaultPath() { return InstallPath("Satchelry.so"); }
};

// The attachment library at `path`, loaded on first use and kept for the
// rest of the process: a listed PDF asks it twice (portfolio, attachments),
// and loading and freeing it for every file of a big folder cost more than
// all the rest of the listing. A load that failed is not kept, so a library
// put in place later is found. Safe to call from any thread.
std::shared_ptr<SatchelryModule> SharedSatchelry(const std::string& path);

class OchrevaneModule : public HelperModule {
 public:
  // Adds the colour values of a page (from 1) to the grey list: how many
  // were added; 0 none; below 0 the document or the list failed.
  using AddPageFn = int(char* pdf, int page);
  // The pages without colour to the first path, those with colour to the
  // second: the pages looked at, or below 0 when the split failed.
  using SplitFn = int(const char* source, char* bwPath, char* colorPath);
  using CountFn = int();
  using SetPathFn = void(const char* path);

  // The library of the install folder, its grey list in the settings folder.
  OchrevaneModule();
  OchrevaneModule(const std::string& path, const std::string& grayListFile);

  AddPageFn* AddPageToGrayList = nullptr;
  SplitFn* SplitOnColor = nullptr;
  CountFn* GetColorCount = nullptr;
  CountFn* GetBWCount = nullptr;
  CountFn* GetProcessingStatus = nullptr;
  CountFn* GetProcessingPage = nullptr;

  static std::string DefaultPath() { return InstallPath("Ochrevane.so"); }
  static constexpr const char* kGrayListFile = "PDFPageColorGray.csv";
};

// A path as the libraries take it: a buffer of 255 characters and the
// terminator. A longer path does not fit and is refused by the caller.
struct HelperPathBuffer {
  char bytes[256] = {};
  bool fits = false;
  explicit HelperPathBuffer(const std::string& text);
};

}  // namespace tkr
