#pragma once
// Handing files over to the running instance through the registry store.
//
// A second start with "-f" writes its file arguments, each made absolute
// against the sender's own working folder, into the hand-over key and ends;
// the running instance (itself started with "-f") polls the key, adds every
// file it finds to its list and deletes the values. One hand-over is one
// transaction of the store: a sender that dies halfway leaves nothing behind,
// and the poll never sees half of a hand-over. The store is the user's own
// (a private file in a private folder), so only the same user can hand files
// over.
//
// Values of the key (all text): "NoOfFiles" (the count of the last
// hand-over; "99999" is the busy marker of a sender still writing),
// "Filename<r><n>" (the path in double quotes, which the poll takes off as
// one pair, so a quote inside a name stays) and "Params<r><n>" (the
// sender's last option token), r a random and n the file's index, each eight
// digits.
#include <functional>
#include <string>
#include <vector>

#include "core/argument_table.h"
#include "platform/registry/registry_store.h"

namespace tkr::handover {

inline constexpr int kBusy = 99999;

// "SOFTWARE\Morrowfen Software\Tarnwick <edition>\Settings".
std::string KeyPath();

struct SendResult {
  bool ok = false;
  int files = 0;
  std::string error;  // why nothing was handed over
};

// Hands over the file tokens (tokens[0] is the program) of one start. A
// file named by an argument as given goes with every byte of its name; one
// from a split text without its quotes and outer blanks.
SendResult SendFiles(registry::RegistryStore& store, const std::vector<ArgumentToken>& tokens,
                     const std::string& workingFolder);
// The same for the tokens of a split text.
SendResult SendFiles(registry::RegistryStore& store, const std::vector<std::string>& tokens,
                     const std::string& workingFolder);

struct HandedFile {
  std::string path;
  std::string params;  // the sender's option text
};

// One poll: takes every handed-over file (deleting its values) and gives it
// to `take`. Returns the number taken, kBusy while the marker stands, 0 when
// nothing was there or the store cannot be read.
int TakeFiles(registry::RegistryStore& store, const std::function<void(const HandedFile&)>& take);

}  // namespace tkr::handover
