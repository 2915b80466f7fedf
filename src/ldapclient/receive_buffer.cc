/*
 * Both methods leave the block and size_ unchanged when allocation fails, and ask for at least one
 * byte, as a request for zero may give null.
 */
#include "ldapclient/receive_buffer.h"

#include <cstring>

namespace tessarow::ldapclient {

bool ReceiveBuffer::Resize(size_t size) {
  if (size == size_) return true;
  void* resized = std::realloc(data_.get(), size == 0 ? 1 : size);
  if (resized == nullptr) return false;
  // realloc has already taken over the old block, so release() keeps reset() from freeing it a
  // second time.
  data_.release();
  data_.reset(static_cast<char*>(resized));
  size_ = size;
  return true;
}

bool ReceiveBuffer::Renew(size_t size, size_t from, size_t keep) {
  std::unique_ptr<char, Free> fresh(static_cast<char*>(std::malloc(size == 0 ? 1 : size)));
  if (fresh == nullptr) return false;
  if (keep > 0) std::memcpy(fresh.get(), data_.get() + from, keep);
  data_ = std::move(fresh);
  size_ = size;
  return true;
}

}  // namespace tessarow::ldapclient
