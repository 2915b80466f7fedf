#include "support/overlay_mount.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Once per process: a mount namespace of its own, whose mounts do not
// propagate back to the machine's.
std::optional<std::string> PrivateNamespace() {
  static const std::optional<std::string> failure = []() -> std::optional<std::string> {
    if (unshare(CLONE_NEWNS) != 0) return Failed("cannot make a mount namespace (root only)");
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("cannot make / private");
    return std::nullopt;
  }();
  return failure;
}

}  // namespace

OverlayMount::OverlayMount(const std::string& lower, const std::string& target) : target_(target) {
  failure_ = PrivateNamespace();
  if (failure_) return;
  // Read-only, two lower layers: `lower` first, then the directory itself.
  std::string options = "lowerdir=" + lower + ":" + target;
  if (mount("overlay", target.c_str(), "overlay", MS_RDONLY, options.c_str()) != 0) {
    failure_ = Failed("cannot lay " + lower + " over " + target);
  }
}

OverlayMount::~OverlayMount() {
  if (!failure_) umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace testing_support
