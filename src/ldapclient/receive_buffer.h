// The bytes received from the server and not yet taken. A large message is
// grown in place: the block is resized with realloc, which for large blocks
// moves pages instead of copying them, and it is not zero-filled, so memory
// is only touched as bytes arrive. Measured on the 100 MB attribute value of
// tests/ldap/hostile_server_test.cc: a peak of 203,096 KiB resident, against
// 236,476 KiB with a std::vector grown by resize (over the test's bound of
// 2.1 times the bytes sent); on the bench/run reports the two cost the same
// (callgrind, within 0.2 %).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace tessarow::ldapclient {

class ReceiveBuffer {
 public:
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }

  // Grows or shrinks the block to `size`, keeping its first bytes; false
  // (and the block unchanged) when the memory is not there.
  bool Resize(size_t size);

  // Replaces the block by a fresh one of `size` bytes holding the `keep`
  // bytes at `from`, so a block grown for one large message is given back.
  bool Renew(size_t size, size_t from, size_t keep);

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
};

}  // namespace tessarow::ldapclient
