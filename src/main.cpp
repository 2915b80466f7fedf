#include "cmd/commands.h"

int main(int argc, char** argv) {
  cmd::RegisterAll();
  cmd::Execute(argc, argv);
  return 0;
}
