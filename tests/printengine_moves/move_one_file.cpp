// Moves one printed file as the print pass would: move_one_file SOURCE MOVETO.
// Exits 0 when the file was moved and its move.log line was asked for.
#include <cstdio>
#include <string>

#include "core/mode_flags.h"
#include "platform/core/paths.h"
#include "printengine/moves/file_mover.h"
#include "settings/general_setup.h"
#include "tests/printengine_moves/recording_mover_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: move_one_file SOURCE MOVETO\n");
    return 2;
  }
  tkr::g_multiThreadingDisable = 1;
  tkr::PrintRunState run;
  tkr::GeneralSetup settings;
  settings.errorLog = 1;
  tkr::test::RecordingMoverHost host;
  tkr::FileMover mover(run, settings, host, host);
  mover.tryPause = std::chrono::milliseconds(1);
  mover.CheckForFileOnMove(argv[1], argv[2], tkr::paths::FileNamePart(argv[1]), "", -1, 0, -1);
  for (const auto& e : host.errorLog) std::fprintf(stderr, "%s\n", e.errorText.c_str());
  return host.moveLog.size() == 1 ? 0 : 1;
}
