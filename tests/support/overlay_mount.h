// The machine as if something had been installed, with nothing installed:
// a directory tree laid over a system directory in a mount namespace that
// only this test process and its children see.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

// While alive, `target` (such as /usr) shows the files of `lower` over its
// own, for this process and every process it starts afterwards; other
// processes still see the plain directory. The first one moves this process
// into a mount namespace of its own, so a test process that uses it runs
// only one test (as under CTest).
class OverlayMount {
 public:
  OverlayMount(const std::string& lower, const std::string& target);
  ~OverlayMount();
  OverlayMount(const OverlayMount&) = delete;
  OverlayMount& operator=(const OverlayMount&) = delete;

  // Why the overlay could not be made (not root, no overlay file system),
  // or nothing when it is in place.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::string target_;
  std::optional<std::string> failure_;
};

}  // namespace testing_support
