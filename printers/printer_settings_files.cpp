// The ".prs" file (the DEVMODE and DEVNAMES blocks, each after its 32-bit
// little-endian length) and the ".tra" file (a paper bin's name and a line feed).
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "core/message_box.h"
#include "platform/core/atomic_file.h"
#include "platform/core/input_file.h"
#include "printers/application_printer.h"
#include "printers/printer_settings_object.h"

namespace tkr::printers {

using spooler::Block;

namespace {

void PutLength(std::string& out, std::size_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

// Takes one length and its block from `bytes` at `at`; false when the length
// does not fit in what is left.
bool TakeBlock(const std::string& bytes, std::size_t& at, Block& block) {
  if (bytes.size() - at < 4) return false;
  std::uint64_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  at += 4;
  if (n > bytes.size() - at) return false;
  block.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  at += n;
  return true;
}

// Reads a whole ".prs" file, refusing anything far larger than two blocks can be.
int ReadPrsFile(const std::string& path, std::string& bytes) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno ? errno : ENOENT;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (st.st_size > 2 * (4 + 65535 + 65535)) return PrinterSettingsObject::kDamagedFile;
  if (!ReadWholeFile(path, bytes)) return errno ? errno : EIO;
  return 0;
}

}  // namespace

int PrinterSettingsObject::SavePrinterSettings(const std::string& path) {
  SetSettingsFileName(path);
  // A printer row moves the object to another printer while its blocks still
  // describe the one before: what is saved is the printer in force, or
  // loading the file would go back to the old one.
  const std::string device = spooler::DevNamesDevice(devNames_);
  if (!device.empty() && printerName_ != kNotSet && !printerName_.empty() && device != printerName_ &&
      spooler_.PrinterExists(printerName_)) {
    Trace("Save Printer settings: the settings of " + printerName_ + " replace those of " + device);
    DestinationBlocks(spooler_, printerName_, devMode_, devNames_, spooler_.GetDefaultDestination() == printerName_);
  }
  std::string bytes;
  PutLength(bytes, devMode_.size());
  bytes.append(devMode_.begin(), devMode_.end());
  PutLength(bytes, devNames_.size());
  bytes.append(devNames_.begin(), devNames_.end());
  errno = 0;
  WriteResult written = WriteFileAtomic(path, bytes);
  if (written) return 0;
  Trace("Save Printer settings failed: " + written.error);
  return errno ? errno : EIO;
}

int PrinterSettingsObject::LoadPrinterSettings(const std::string& path) {
  Trace("Load Printer settings: " + path);
  SetSettingsFileName(path);
  std::string bytes;
  int error = ReadPrsFile(path, bytes);
  if (error > 0) {
    // A file that cannot be read: the application's printer takes its place.
    devMode_.clear();
    devNames_.clear();
    CopyDefaultMfcPrinter2();
    DevmodePrinterName();
    Trace("Load Printer settings failed, cannot open the file, error: " + std::to_string(error));
    return error;
  }
  // A damaged file is refused whole: the object keeps what it had.
  Block devMode, devNames;
  std::size_t at = 0;
  if (error != 0 || !TakeBlock(bytes, at, devMode) || !TakeBlock(bytes, at, devNames) ||
      !spooler::DevModeFits(devMode) || !spooler::DevNamesFits(devNames)) {
    Trace("Load Printer settings failed, the file is damaged: " + path);
    return kDamagedFile;
  }
  devMode_ = std::move(devMode);
  devNames_ = std::move(devNames);
  std::string device = spooler::DevNamesDevice(devNames_);
  Trace("Load Printer settings worked OK, devName:" + device);
  ApplyDevModeToPrinter(device);
  SetDefaultPrinter(device);
  lastLoadedFile_ = path;
  PumpMessages();
  return 0;
}

int PrinterSettingsObject::SaveTrayFile(const std::string& path) {
  std::string line = GetTrayName(printerName_) + "\n";
  WriteResult written = WriteFileAtomic(path, line);
  if (!written) {
    ui::ShowMessage({"Can't open tray file for writing: " + path, "Tray File Save Error", ui::Buttons::Ok,
                     ui::Icon::Error});
    return -1;
  }
  ui::ShowMessage("Tray file saved.");
  return 0;
}

int PrinterSettingsObject::LoadTrayFile(const std::string& path) {
  InputFile in(path);
  std::string bin;
  if (in) {
    // The first line with its line feed, as a C line read takes it, then
    // without its last character (the line feed the writer puts there).
    char c;
    while (bin.size() < 1022 && in.get(c)) {
      bin.push_back(c);
      if (c == '\n') break;
    }
    if (!bin.empty()) bin.pop_back();
  } else {
    std::string name = path;
    if (name.size() >= 4 && (name.ends_with(".tra") || name.ends_with(".TRA"))) name.resize(name.size() - 4);
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    bin = name.substr(0, 254);
  }
  return SetTrayByName(bin);
}

}  // namespace tkr::printers
