/*
 * Live bytes sit at the front of the block: appending doubles a full block (8 to 16), and
 * consuming slides the remainder down, so Data pointers go stale after either.
 */
#include "logs/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace tkr {

ByteQueue::ByteQueue(std::size_t capacity) : block_(capacity) {}

void ByteQueue::Append(const void* bytes, std::size_t n) {
  if (n == 0) return;
  if (size_ + n > block_.size()) block_.resize(std::max(block_.size() * 2, size_ + n));
  std::memcpy(block_.data() + size_, bytes, n);
  size_ += n;
}

void ByteQueue::Consume(std::size_t n) {
  n = std::min(n, size_);
  std::memmove(block_.data(), block_.data() + n, size_ - n);
  size_ -= n;
}

}  // namespace tkr
