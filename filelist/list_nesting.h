#pragma once
// The list files (".job", ".aob", ".repl") being read at one moment, each
// inside the one whose row named it. A list that names itself, directly or
// through the lists it names, would be read again without end; such a row,
// and one that would nest lists deeper than kMaxDepth, is refused with its
// reason on the status line, in the trace and in error.log, and the rest of
// the list goes on.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tkr {

struct ListNestingHooks {
  std::function<void(const std::string& text)> report;  // the status line
  std::function<void(const std::string& line)> trace;
  // One error.log line: the list file refused, the list whose row named it.
  std::function<void(const std::string& file, const std::string& namedIn, const std::string& errorText)> logError;
};

class ListNesting {
 public:
  // Lists inside lists, the outermost counted: far more than any real batch
  // needs, and few enough that every reader's frames fit the stack.
  static constexpr std::size_t kMaxDepth = 16;

  explicit ListNesting(ListNestingHooks hooks) : hooks_(std::move(hooks)) {}

  // The list file `path` is about to be read (it could be opened). False
  // when it is being read already or would nest too deep: the refusal has
  // been told and the file must not be read. Every true is matched by one
  // Leave(), best through Scope.
  bool Enter(const std::string& path);
  void Leave();
  std::size_t Depth() const { return open_.size(); }

  class Scope {
   public:
    Scope(ListNesting& nesting, const std::string& path) : nesting_(nesting), entered_(nesting.Enter(path)) {}
    ~Scope() {
      if (entered_) nesting_.Leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool Entered() const { return entered_; }

   private:
    ListNesting& nesting_;
    bool entered_;
  };

 private:
  // A file is known by its device and inode, so that another spelling of
  // its path, a link to it or a hard link is the same list.
  struct Open {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;  // false: it could not be looked at; its path compares
    std::string path;
  };
  void Refuse(const std::string& path, const std::string& reason);

  ListNestingHooks hooks_;
  std::vector<Open> open_;
};

}  // namespace tkr
