#include "ldapclient/trust_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "ldapclient/name_fingerprint.h"
#include "ldapclient/pem_certificates.h"

namespace tessarow::ldapclient {

namespace {

// Set once, when the lookup method is made; the callbacks need the library.
const OpensslLibrary* library = nullptr;

// The bundle behind one store's lookup: its certificate blocks, and which of
// them the store holds already.
struct Bundle {
  std::vector<PemCertificate> certificates;
  // Each certificate's subject, decoded when a lookup first needs it.
  std::vector<X509_NAME*> subjects;
  std::vector<bool> inStore;
  // A certificate that failed to decode: like the library, which refuses
  // such a bundle whole, nothing more is taken from it.
  bool unusable = false;

  Bundle() = default;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  ~Bundle() {
    for (X509_NAME* subject : subjects) library->X509_NAME_free(subject);  // null-safe
  }
};

// The file's bytes, or the system's description of why it cannot be read.
std::expected<std::string, std::string> ReadWholeFile(const char* path) {
  base::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd || fstat(fd.get(), &info) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (S_ISDIR(info.st_mode)) return std::unexpected(std::string("is a directory"));
  std::string text;
  // Read straight into the string; a file that grows meanwhile is read on.
  size_t size = 0;
  text.resize(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024);
  for (;;) {
    if (size == text.size()) text.resize(text.size() * 2);
    ssize_t n = read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  text.resize(size);
  return text;
}

// The bundle at `path`, empty when it cannot be read or used; then
// `*problem` says why.
std::unique_ptr<Bundle> LoadBundle(const char* path, std::string* problem) {
  auto bundle = std::make_unique<Bundle>();
  auto text = ReadWholeFile(path);
  if (!text) {
    *problem = text.error();
    return bundle;
  }
  auto certificates = ReadPemCertificates(*text);
  if (!certificates) {
    *problem = "not a file of PEM certificates";
    return bundle;
  }
  if (certificates->empty()) *problem = "holds no certificate";
  bundle->certificates = std::move(*certificates);
  bundle->subjects.assign(bundle->certificates.size(), nullptr);
  bundle->inStore.assign(bundle->certificates.size(), false);
  return bundle;
}

// Whether certificate `i` of the bundle has `name` (with `fingerprint`) as
// its subject. The fingerprint rules out nearly every certificate without
// decoding its subject; the few left are compared as the library compares.
bool HasSubject(Bundle& bundle, size_t i, const X509_NAME* name, uint64_t fingerprint) {
  const OpensslLibrary& openssl = *library;
  const PemCertificate& certificate = bundle.certificates[i];
  if (certificate.subjectFingerprint != fingerprint) return false;
  if (bundle.subjects[i] == nullptr) {
    std::string_view subject = certificate.subject();
    auto* bytes = reinterpret_cast<const unsigned char*>(subject.data());
    bundle.subjects[i] = openssl.d2i_X509_NAME(nullptr, &bytes, static_cast<long>(subject.size()));
    if (bundle.subjects[i] == nullptr) {
      bundle.unusable = true;
      return false;
    }
  }
  return openssl.X509_NAME_cmp(bundle.subjects[i], name) == 0;
}

// Called by verification when the store holds no certificate with `name` as
// its subject: every certificate of the bundle with that subject goes into
// the store, in file order (the first of two equal certificates is the one
// kept, as when the file is loaded whole), so verification can choose among
// them as usual; `ret` gets the first.
int GetBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  const OpensslLibrary& openssl = *library;
  auto* bundle = static_cast<Bundle*>(openssl.X509_LOOKUP_get_method_data(lookup));
  if (type != X509_LU_X509 || bundle == nullptr || bundle->unusable) return 0;
  const unsigned char* der = nullptr;
  size_t derSize = 0;
  if (openssl.X509_NAME_get0_der(name, &der, &derSize) != 1) return 0;
  std::optional<uint64_t> fingerprint =
      NameFingerprint(std::string_view(reinterpret_cast<const char*>(der), derSize));
  if (!fingerprint) return 0;
  X509_STORE* store = openssl.X509_LOOKUP_get_store(lookup);
  X509* first = nullptr;
  for (size_t i = 0; i < bundle->certificates.size() && !bundle->unusable; ++i) {
    if (bundle->inStore[i] || !HasSubject(*bundle, i, name, *fingerprint)) continue;
    const PemCertificate& block = bundle->certificates[i];
    auto* bytes = reinterpret_cast<const unsigned char*>(block.der.data());
    long size = static_cast<long>(block.der.size());
    X509* certificate = block.withTrustSettings ? openssl.d2i_X509_AUX(nullptr, &bytes, size)
                                                : openssl.d2i_X509(nullptr, &bytes, size);
    if (certificate == nullptr) {
      bundle->unusable = true;
      break;
    }
    bundle->inStore[i] = true;
    if (openssl.X509_STORE_add_cert(store, certificate) == 1 && first == nullptr) {
      first = certificate;  // its reference is dropped below
    } else {
      openssl.X509_free(certificate);  // the store keeps its own reference
    }
  }
  if (first == nullptr) return 0;
  // The result borrows the store's reference: the caller takes one of its
  // own, so the reference that setting the result adds is dropped again (as
  // X509_LOOKUP_meth_set_get_by_subject(3) asks), and so is ours.
  int set = openssl.X509_OBJECT_set1_X509(ret, first);
  if (set == 1) openssl.X509_free(first);
  openssl.X509_free(first);
  return set == 1 ? 1 : 0;
}

void FreeBundle(X509_LOOKUP* lookup) { delete static_cast<Bundle*>(library->X509_LOOKUP_get_method_data(lookup)); }

// The lookup method, made once per process.
X509_LOOKUP_METHOD* BundleMethod(const OpensslLibrary& openssl) {
  static X509_LOOKUP_METHOD* method = [&]() -> X509_LOOKUP_METHOD* {
    library = &openssl;
    X509_LOOKUP_METHOD* made = openssl.X509_LOOKUP_meth_new("CA bundle, decoded on demand");
    if (made == nullptr) return nullptr;
    openssl.X509_LOOKUP_meth_set_get_by_subject(made, GetBySubject);
    openssl.X509_LOOKUP_meth_set_free(made, FreeBundle);
    return made;
  }();
  return method;
}

// What is wrong with each directory that SSL_CERT_DIR lists.
void CheckDirectories(const char* list, std::vector<std::string>& problems) {
  std::string_view rest = list;
  for (;;) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (!dir.empty()) {
      struct stat info {};
      if (stat(dir.c_str(), &info) != 0) {
        problems.push_back("SSL_CERT_DIR " + dir + ": " + std::strerror(errno));
      } else if (!S_ISDIR(info.st_mode)) {
        problems.push_back("SSL_CERT_DIR " + dir + ": not a directory");
      } else if (access(dir.c_str(), R_OK | X_OK) != 0) {
        problems.push_back("SSL_CERT_DIR " + dir + ": " + std::strerror(errno));
      }
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::expected<std::vector<std::string>, Error> UseDefaultTrustStore(const OpensslLibrary& openssl, SSL_CTX* ctx) {
  auto failed = [] { return std::unexpected(Error::Plain(Error::Kind::kLocal, "cannot set up the trust store")); };
  X509_STORE* store = openssl.SSL_CTX_get_cert_store(ctx);
  X509_LOOKUP_METHOD* method = BundleMethod(openssl);
  if (store == nullptr || method == nullptr) return failed();

  // The same three sources, in the same order, as the library's default set-up.
  // 1. The bundle. The variable is read as the library reads it: not in a
  //    program running with raised privileges.
  X509_LOOKUP* bundle = openssl.X509_STORE_add_lookup(store, method);
  if (bundle == nullptr) return failed();
  std::vector<std::string> problems;
  const char* fromEnvironment = secure_getenv(openssl.X509_get_default_cert_file_env());
  const char* path = fromEnvironment != nullptr ? fromEnvironment : openssl.X509_get_default_cert_file();
  std::string problem;
  std::unique_ptr<Bundle> certificates = LoadBundle(path, &problem);
  // The library's own default file may well be missing; a file the user
  // named is worth a word.
  if (fromEnvironment != nullptr && !problem.empty()) {
    problems.push_back(std::string(openssl.X509_get_default_cert_file_env()) + " " + path + ": " + problem);
  }
  if (openssl.X509_LOOKUP_set_method_data(bundle, certificates.get()) != 1) return failed();
  (void)certificates.release();  // the lookup owns it now, and frees it with FreeBundle

  // 2. The hashed directory (or directories), looked up on demand by the
  //    library itself; X509_FILETYPE_DEFAULT reads SSL_CERT_DIR.
  X509_LOOKUP* directory = openssl.X509_STORE_add_lookup(store, openssl.X509_LOOKUP_hash_dir());
  if (directory == nullptr) return failed();
  openssl.X509_LOOKUP_ctrl(directory, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  if (const char* dirs = secure_getenv(openssl.X509_get_default_cert_dir_env()); dirs != nullptr) {
    CheckDirectories(dirs, problems);
  }

  // 3. The default certificate store URI.
  X509_LOOKUP* uri = openssl.X509_STORE_add_lookup(store, openssl.X509_LOOKUP_store());
  if (uri == nullptr) return failed();
  openssl.X509_LOOKUP_ctrl(uri, X509_L_ADD_STORE, nullptr, 0, nullptr);
  return problems;
}

}  // namespace tessarow::ldapclient
