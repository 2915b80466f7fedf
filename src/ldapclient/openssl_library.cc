#include "ldapclient/openssl_library.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

namespace tessarow::ldapclient {

namespace {

// The soname of OpenSSL 3, whose ABI the headers describe (set in the top
// CMakeLists.txt, where the package's dependencies are derived from it).
// libssl brings libcrypto with it, and looking a name up in libssl's handle
// finds libcrypto's functions too.
constexpr const char* kLibrary = TESSAROW_OPENSSL_SONAME;

std::expected<void, Error> Load(OpensslLibrary& library) {
  // Never closed: the functions stay in use until the process ends.
  void* handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return std::unexpected(Error::Plain(Error::Kind::kLocal,
                                        std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown error")));
  }
#define TESSAROW_OPENSSL_RESOLVE(name)                                                               \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                     \
  if (library.name == nullptr) {                                                                     \
    return std::unexpected(                                                                          \
        Error::Plain(Error::Kind::kLocal, std::string("cannot find ") + #name + " in " + kLibrary)); \
  }
  TESSAROW_OPENSSL_FUNCTIONS(TESSAROW_OPENSSL_RESOLVE)
#undef TESSAROW_OPENSSL_RESOLVE
  // Sessions live until the process ends, and so may OpenSSL's state: its
  // clean-up at exit would only free what the exit frees anyway.
  if (library.OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
    return std::unexpected(Error::Plain(Error::Kind::kLocal, std::string("cannot initialise ") + kLibrary));
  }
  return {};
}

}  // namespace

std::expected<const OpensslLibrary*, Error> LoadOpenssl() {
  static OpensslLibrary library;
  static const std::expected<void, Error> loaded = Load(library);
  if (!loaded) return std::unexpected(loaded.error());
  return &library;
}

}  // namespace tessarow::ldapclient
