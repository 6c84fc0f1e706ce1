#pragma once
// File-name profiles, quick jobs and the further list commands of the main
// window: the Profiles and Quick Jobs sub-menus, choosing a profile, running
// a quick job, applying a row's profile at print time, Re-print selected and
// the Load and Save Printer Settings commands.
#include <ctime>
#include <string>

namespace tkr {

class MainDialog;
class ProfilingSetup;
class QuickJobsSetup;

// The window's tables, allocated and loaded from their files on first use.
ProfilingSetup& WindowProfiles(MainDialog& window);
QuickJobsSetup& WindowQuickJobs(MainDialog& window);

// The sub-menus' entries from the tables (nothing in worker processes).
void RebuildProfilesMenu(MainDialog& window);
void RebuildQuickJobsMenu(MainDialog& window);

// A profile chosen (index into the table) or "None (Default)".
void UseProfile(MainDialog& window, int index);
void OnProfileNone(MainDialog& window);
// The list's pop-up menu: labels and colours the selected rows only with a
// profile (index into the table), or with none when `index` is negative.
void ApplyProfileToSelected(MainDialog& window, int index);
// The two editors; each rebuilds its menus afterwards.
void OnProfileSetup(MainDialog& window);
void OnQuickJobsSetup(MainDialog& window);
// A quick job's menu entry (index into the table).
void RunQuickJob(MainDialog& window, int index);

// The summary mail of a finished quick job.
std::string QuickJobMailSubject(const std::string& title);
std::string QuickJobMailBody(const std::string& title, const std::string& source, const std::string& printer,
                             int rows, std::time_t when);

// Applies the row's profile to the main printer settings; true when one of
// its rules matched. `processingParameters` takes what a ".pro" action built.
bool ApplyRowProfile(MainDialog& window, const std::string& title, const std::string& path,
                     const std::string& printer, int row, std::string* processingParameters);

// "Re-print selected": the highlighted rows become the only selected ones,
// "Ready." again; nothing is printed.
void OnReprintSelected(MainDialog& window);

// Registers 33075, 33076, the profiles' 39500 + i, 33079, 33069, the quick jobs'
// 39000 + i, 33068, 32809, 32810 and 33082, and the "Print pdf's as one
// file" box.
void InstallProfileCommands(MainDialog& window);

}  // namespace tkr
