#pragma once
// The service setup: the account and program lines of the service runner's
// settings file "TKVNTService.ini", edited in place. Only the lines that begin
// with one of the five keys are rewritten; every other line, in every
// section, goes back as it was. The account password is stored protected.
#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace tkr::settings {

struct ServiceSetupFields {
  std::string accountUsername;
  std::string accountPassword;  // plain
  std::string commandLine;
  std::string workingDir;
  bool showUserInterface = false;
};

class ServiceSetupFile {
 public:
  // The file holds at most this many lines for the setup to save it.
  static constexpr std::size_t kMaxLines = 24;

  explicit ServiceSetupFile(std::string path) : path_(std::move(path)) {}

  struct ReadResult {
    ServiceSetupFields fields;
    bool tooLong = false;      // 25 lines or more: reading stopped there
    std::string secretError;   // the stored password could not be decrypted
  };
  // Reads the file (a missing one gives empty fields and no lines).
  ReadResult Read();

  // Writes the fields into the lines read; "" when saved, else the message
  // to show. Nothing is written when the table is empty or too long, or the
  // password cannot be protected; a failed write leaves the old file whole.
  std::string Save(const ServiceSetupFields& fields);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::string path_;
  std::vector<std::string> lines_;
  KeptSecret kept_;
};

}  // namespace tkr::settings
