#include "platform/core/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tkr {

InputFileBuffer::~InputFileBuffer() { Close(); }

bool InputFileBuffer::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  setg(buffer_, buffer_, buffer_);
  return fd_ >= 0;
}

void InputFileBuffer::Close() {
  if (fd_ >= 0) {
    int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = -1;
}

InputFileBuffer::int_type InputFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  // A read error surfaces as an exception from here, which the stream turns
  // into badbit: the callers' in.bad() checks see it as they did with ifstream.
  if (n < 0) throw std::ios_base::failure("read failed");
  if (n == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

InputFile::InputFile(const std::string& path) : std::istream(nullptr) {
  rdbuf(&buffer_);
  if (!buffer_.Open(path)) setstate(std::ios::failbit);
}

}  // namespace tkr
