#pragma once
// A print pass over a real list control, with the recording host and steps
// of recording_pass.h, in a folder of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "settings/general_setup.h"
#include "tests/printengine_pass/recording_pass.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {

class PassTest : public IsolatedTest {
 protected:
  PassTest()
      : host_(spooler_),
        steps_(state_, list_),
        pass_(PassParts{list_, settings_, state_, host_, steps_}) {
    g_SettingsPath = env().Settings();
    g_bStop = false;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_multiThreadingDisable = 0;
    badPDFFile = 0;
    settings_.multiThreadingDisabled = 1;  // this process prints every row
    steps_.clock = [this] { return host_.Now(); };
    list_.setColumnCount(col::kColumnCount);
    spooler_.Add("office");
    spooler_.Add("annex");
    spooler_.defaultName = "office";
    host_.Printer().CopyDefaultMfcPrinter2();
  }
  ~PassTest() override {
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }

  // A real file in the work folder, on a Yes/Ready row; returns its row.
  int AddFile(const std::string& name, const std::string& selected = "Yes") {
    std::string path = env().Work() + "/" + name;
    WriteFile(path, "%PDF-1.4\n");
    return AddRow(path, selected);
  }
  int AddRow(const std::string& path, const std::string& selected = "Yes", const std::string& status = "Ready.") {
    int row = list_.InsertItem(list_.GetItemCount(), selected);
    list_.SetItemText(row, col::kFilename, path);
    list_.SetItemText(row, col::kStatus, status);
    list_.SetItemText(row, col::kPages, "1");
    return row;
  }
  std::vector<std::string> PrintedNames() const {
    std::vector<std::string> out;
    for (const auto& p : steps_.printed) out.push_back(BareFileName(p));
    return out;
  }
  std::string Status(int row) const { return list_.GetItemText(row, col::kStatus); }

  FakeSpooler spooler_;
  ColorListCtrl list_;
  GeneralSetup settings_;
  PrintRunState state_;
  RecordingHost host_;
  RecordingSteps steps_;
  PrintPass pass_;
};

}  // namespace tkr::test
