#pragma once
// The two questions a desktop start may bring up on its own: whether to take
// over the settings of the pro edition (asked once per machine), and the
// reminder to look for updates. Both stay away from workers, the service,
// unattended runs and branded installs that switch them off; the marks they
// leave live under the product's registry key.
#include <functional>
#include <string>

#include "platform/registry/registry_store.h"

namespace tkr {

namespace desktop {
class Desktop;
}

// The dots per inch of the user's desktop settings; 96 when they set none or
// there is no display.
int GetScreenDpi(desktop::Desktop& desktop);
int GetScreenDpi();  // on the process's desktop

struct StartPromptConditions {
  bool noDesktop = false;      // a print or monitor worker, the service, configuration only
  bool monitoring = false;     // the directory monitor or the scheduler is on
  bool brandedQuiet = false;   // branding.ini is there and does not allow the prompts
  bool writesOff = false;      // settings writes are off
  bool hasArguments = false;   // the command line carried arguments
};

// "SOFTWARE\Morrowfen Software\Tarnwick<edition>" of the local machine.
std::string ProductRegistryKey();
inline constexpr const char* kFirstStartMarker = "AdvFirstTimeMigrate";
inline constexpr const char* kUpdateInterval = "AdvCheckUpdate";

// True when the first-start question is to be asked now. Any chance of it
// (asked or skipped for this run) sets the marker, so it comes at most once.
bool AskFirstTimeMigration(registry::RegistryStore& store, const StartPromptConditions& when,
                           const std::function<std::string()>& findOtherInstall);

// The update reminder: true when the updater was due (and `update`, when
// there is one, was called with `asked`). An interval never stored is stored
// as "14 Days" and that run stays quiet.
bool CheckUpdateReminder(registry::RegistryStore& store, const StartPromptConditions& when, int asked,
                         bool noUpdatesFile, const std::function<void(int asked)>& update);


}  // namespace tkr
