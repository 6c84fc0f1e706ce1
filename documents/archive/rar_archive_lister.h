#pragma once
// The texts that describe a RAR archive and the UnRAR layer's errors, written
// to standard output while the list unpacks a RAR archive.
#include <string>

namespace tkr {

class RarArchiveLister {
 public:
  // After RAROpenArchiveEx failed with `code`.
  void PrintOpenError(int code, const std::string& archivePath) const;
  // The archive flags RAROpenArchiveEx reported, one "yes"/"no" line each.
  void PrintArchiveInfo(unsigned flags, const std::string& archivePath) const;
  void PrintComment(const std::string& comment) const;
  // After RARProcessFile failed with `code`.
  void PrintProcessError(int code) const;
};

}  // namespace tkr
