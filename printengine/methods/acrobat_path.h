#pragma once
// Where the PDF reader a failed PDF print is retried with is registered: the
// App Paths entry "AcroRd32.exe", else "Acrobat.exe", of the registry store.
#include <string>

namespace tkr {

namespace registry {
class RegistryStore;
}

struct AcrobatReader {
  std::string path;    // the reader program; "" when not known
  bool found = false;  // a registration was found at start-up
};

// The reader as the start-up found it, for the print engine.
AcrobatReader& AcrobatReaderInUse();

// True when either registration exists; `path` then becomes the data of its
// first value ("" when it has none). False leaves `path` as it was.
bool GetAcrobatPath(registry::RegistryStore& store, std::string& path);

}  // namespace tkr
