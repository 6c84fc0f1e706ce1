// A PDF print library that records every call it gets, for the print
// worker's tests. RecordedCalls gives them as one text, SetPrintResult
// chooses what a print returns, HoldPrints makes prints wait until released.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {
// Guards calls, copy and hold, which the printing threads and the test's own calls share.
std::mutex mutex;
std::condition_variable released;
std::string calls;
// Backs the pointer RecordedCalls returns, so that text stays valid only until the next
// RecordedCalls.
std::string copy;
int printResult = 1;
bool hold = false;

void Record(const std::string& call) {
  std::lock_guard<std::mutex> lock(mutex);
  calls += call + ";";
}
// Records before it waits, so a test can see a held print while it is still blocked. Record takes
// the same non-recursive mutex, so it must return before the lock here is taken.
int Print(const std::string& call) {
  Record(call);
  std::unique_lock<std::mutex> lock(mutex);
  // Waiting gives up the mutex, which lets HoldPrints and RecordedCalls run meanwhile; the
  // condition sends spurious wakeups back to waiting.
  released.wait(lock, [] { return !hold; });
  return printResult;
}
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT const char* RecordedCalls() {
  std::lock_guard<std::mutex> lock(mutex);
  copy = calls;
  calls.clear();
  return copy.c_str();
}
EXPORT void SetPrintResult(int result) { printResult = result; }
EXPORT void HoldPrints(int on) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    hold = on != 0;
  }
  // Wakes every held print, as several threads may wait at once; after HoldPrints(1) they just
  // wait again.
  released.notify_all();
}

EXPORT int PrintPDF(const char* file, int scale, int autoRotate, const char* password, const char* printer,
                    int anticlock, int renderer) {
  return Print("PrintPDF(" + std::string(file) + "," + std::to_string(scale) + "," + std::to_string(autoRotate) +
               "," + password + "," + printer + "," + std::to_string(anticlock) + "," + std::to_string(renderer) +
               ")");
}
// The strings must not be null. File a.pdf, printer q, pages 2 to 5, an empty password and zeros
// elsewhere record "PrintPDFPages(a.pdf,0,0,,q,2,5,0,0);".
EXPORT int PrintPDFPages(const char* file, int scale, int autoRotate, const char* password, const char* printer,
                         int first, int last, int anticlock, int renderer) {
  return Print("PrintPDFPages(" + std::string(file) + "," + std::to_string(scale) + "," +
               std::to_string(autoRotate) + "," + password + "," + printer + "," + std::to_string(first) + "," +
               std::to_string(last) + "," + std::to_string(anticlock) + "," + std::to_string(renderer) + ")");
}
// Leaves no entry in the recorded text.
EXPORT int GetStatus() { return 0; }
// Only recorded: a held print keeps waiting until HoldPrints(0).
EXPORT void StopPrinting(int v) { Record("StopPrinting(" + std::to_string(v) + ")"); }
EXPORT void NormalizeOff(int v) { Record("NormalizeOff(" + std::to_string(v) + ")"); }
EXPORT void NormalizeConditional(int v) { Record("NormalizeConditional(" + std::to_string(v) + ")"); }
EXPORT void RotatePageOdd(int v) { Record("RotatePageOdd(" + std::to_string(v) + ")"); }
EXPORT void RotatePageEven(int v) { Record("RotatePageEven(" + std::to_string(v) + ")"); }
EXPORT void RotatePageAll(int v) { Record("RotatePageAll(" + std::to_string(v) + ")"); }
