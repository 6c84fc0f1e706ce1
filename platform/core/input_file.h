#pragma once
// A file read as a stream, opened close-on-exec.
//
// std::ifstream opens its file without O_CLOEXEC, so a process started by any
// thread while the stream is open inherits the descriptor. InputFile is the
// stream the program reads files with instead; like an ifstream it tests false
// when the file cannot be opened (errno then tells why).
#include <istream>
#include <streambuf>
#include <string>

namespace tkr {

class InputFileBuffer : public std::streambuf {
 public:
  InputFileBuffer() = default;
  ~InputFileBuffer() override;
  InputFileBuffer(const InputFileBuffer&) = delete;
  InputFileBuffer& operator=(const InputFileBuffer&) = delete;

  bool Open(const std::string& path);
  void Close();

 protected:
  int_type underflow() override;

 private:
  int fd_ = -1;
  char buffer_[8192];
};

class InputFile : public std::istream {
 public:
  explicit InputFile(const std::string& path);

 private:
  InputFileBuffer buffer_;
};

}  // namespace tkr
