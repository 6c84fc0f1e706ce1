#pragma once
// The one exception type of the program's own PDF reader. Everything the
// reader cannot read ends here with a short text; a page count catches it and
// reports 0, so the texts never reach a user.
#include <string>

namespace tkr {

class CPdfException {
 public:
  explicit CPdfException(std::string text) : text_(std::move(text)) {}
  virtual ~CPdfException() = default;
  virtual const char* GetText() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace tkr
