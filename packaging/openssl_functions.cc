// Links every OpenSSL function that the program resolves by name at run
// time. Never installed: dpkg-shlibdeps reads this binary beside the program
// to name the OpenSSL package, and the version it needs, among the package's
// dependencies, which it cannot see in a program that opens the library
// with dlopen. Linking it also proves that the library has every function.
#include "ldapclient/openssl_library.h"

namespace {

#define TESSAROW_OPENSSL_ADDRESS(name) reinterpret_cast<const void*>(&::name),
const void* const kFunctions[] = {TESSAROW_OPENSSL_FUNCTIONS(TESSAROW_OPENSSL_ADDRESS)};
#undef TESSAROW_OPENSSL_ADDRESS

}  // namespace

int main() {
  for (const void* function : kFunctions) {
    if (function == nullptr) return 1;
  }
  return 0;
}
