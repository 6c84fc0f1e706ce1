#pragma once
// The program's message texts, by string id. Every message a user can see is
// kept here once, so the texts stay exactly as the program words them.
#include <string>

namespace tkr {

// The text of a string id; "" for an unknown id.
std::string LoadString(int id);

// String ids. Keep them grouped by the subsystem that shows them.
namespace str {
enum : int {
  // Application shell
  kAlreadyRunningQuestion = 1000,
  // Settings files
  kCantSaveGeneralSetup = 2000,
};
}  // namespace str

}  // namespace tkr
