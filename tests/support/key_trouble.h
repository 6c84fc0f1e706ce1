#pragma once
// The ways a process can find the secret key unreadable although passwords
// were stored with it, each with the step that mends it: the key moved away,
// the key restored with a mode others may read, and a run whose data folder
// is another one (sudo, the service). For the tests of the settings records
// that keep such passwords.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/secrets/secrets.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {

struct KeyTrouble {
  const char* name;
  std::function<void()> cause;
  std::function<void()> mend;
};

inline std::vector<KeyTrouble> KeyTroubles(IsolatedEnv& env) {
  std::string key = secrets::KeyFilePath();
  std::string moved = env.Path("moved.key");
  std::string dataHome = env.Path("data");
  std::string otherData = env.Path("otherdata");
  return {
      {"key missing", [=] { std::rename(key.c_str(), moved.c_str()); },
       [=] { std::rename(moved.c_str(), key.c_str()); }},
      {"key readable by others", [=] { chmod(key.c_str(), 0644); }, [=] { chmod(key.c_str(), 0600); }},
      {"another data folder", [=] { setenv("XDG_DATA_HOME", otherData.c_str(), 1); },
       [=] { setenv("XDG_DATA_HOME", dataHome.c_str(), 1); }},
  };
}

}  // namespace tkr::test
