/*
 * Keeps added function pointers in one static list and calls them in order of addition, repeats
 * included.
 */
#include "cli/initializers.h"

#include <vector>

namespace tessarow::cli {
namespace {

std::vector<Initializer>& List() {
  static std::vector<Initializer> list;
  return list;
}

}  // namespace

void AddInitializer(Initializer initializer) { List().push_back(initializer); }

void RunInitializers() {
  for (Initializer initializer : List()) initializer();
}

}  // namespace tessarow::cli
