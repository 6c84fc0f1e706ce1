#pragma once
// A growable byte buffer: bytes are appended at the end and consumed from the
// front. Used for what a network client sent and for the socket address
// lists.
#include <cstddef>
#include <vector>

namespace tkr {

class ByteQueue {
 public:
  explicit ByteQueue(std::size_t capacity);
  // Grows the block, when needed, to the larger of twice the capacity and the
  // size needed.
  void Append(const void* bytes, std::size_t n);
  // Takes n bytes (at most all there are) off the front.
  void Consume(std::size_t n);
  void Clear() { size_ = 0; }
  const unsigned char* Data() const { return block_.data(); }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return block_.size(); }

 private:
  std::vector<unsigned char> block_;
  std::size_t size_ = 0;
};

}  // namespace tkr
