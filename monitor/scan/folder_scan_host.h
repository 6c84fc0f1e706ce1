#pragma once
// What the folder scan needs of the program around it: the trace, status
// line, network log, message pump, stop request and monitoring switch; the
// profile's remote sources; the per-file tests that other parts own (name
// pattern, per-file trigger, content match, print log, readability, the
// transfer-delay check); and the main list, where accepted files become rows.
// The main window provides it; tests provide a recording one.
#include <string>

#include "filelist/filelist_services.h"

namespace tkr::monitor {

class FolderScanHost {
 public:
  virtual ~FolderScanHost() = default;

  // The debug trace: Trace is called only while TraceOn answers true, so
  // that a scan with the trace off formats nothing.
  virtual bool TraceOn() = 0;
  virtual void Trace(const std::string& line) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SendNetworkLogLine(const std::string& text) = 0;
  virtual void PumpMessages() = 0;
  // The stop request of the running batch (g_bStop).
  virtual bool StopRequested() = 0;
  // The monitor-wide switch (MONITOR): off ends a listing after its entry.
  virtual bool MonitoringOn() = 0;

  // The profile's POP3 mailbox and FTP/SFTP folder download into the
  // monitored folder; each returns once its download ended, its wait ran
  // out or a stop was requested.
  virtual void RunPop3Download(int profile) = 0;
  virtual void RunFtpScan(int profile) = 0;

  // The file list's extended name pattern (date tokens, {regex}).
  virtual bool MatchFileNamePattern(const std::string& pattern, const std::string& path) = 0;
  // Per-file trigger: true when the file may be listed (per-file triggering
  // is off for the profile, or "<path>.TRG" exists). Never deletes anything.
  virtual bool FileTriggerPresent(const std::string& path, int profile) = 0;
  // The file was accepted for printing: its ".TRG" file (if the profile
  // uses per-file triggers) is deleted now.
  virtual void ConsumeFileTrigger(const std::string& path, int profile) = 0;
  // True when the file's bytes hold the profile's content texts.
  virtual bool MatchFileContent(const std::string& path, const std::string& content) = 0;
  // True when print.log already records the file (false at once when the
  // profile does not check the log).
  virtual bool CheckLog(const std::string& path, int profile) = 0;
  // True when the file can be opened for reading.
  virtual bool IsItAFile(const std::string& path) = 0;
  // 1 when the file is finished: its size held over the profile's transfer
  // delay, it can be opened and no process still holds it open for writing
  // (where the system can tell); 0 otherwise (also on a stop request).
  virtual int CheckForSharingViolation(const std::string& path, int profile) = 0;

  // The replication file that InsertItemsIntoList expands while it adds the
  // next rows ("" for none).
  virtual void SetMonitorReplicationFile(const std::string& path) = 0;
  // Adds the file (or directive) as rows at the end of the main list.
  virtual int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) = 0;
};

}  // namespace tkr::monitor
