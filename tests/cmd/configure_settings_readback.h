// Reads a written settings file back through the settings loader, in a child
// process because the loader fills a store that lives for the whole process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cmd/settings_gate.h"
#include "settings/settings.h"

namespace settings = tessarow::settings;

namespace settings_readback {

// Expects GetSetting(key) to give exactly `value` for every pair, after
// loading `path` as initConfig does. Mismatches are listed on the child's standard error.
inline void ExpectReadBack(const std::string& path, const std::vector<std::pair<std::string, std::string>>& expected) {
  EXPECT_EXIT(
      {
        for (const char* name : {"LDAPUSER", "LDAPPASS", "LDAPSERV"}) unsetenv(name);
        tessarow::cmd::LoadSettingsFile(path);
        bool same = true;
        for (const auto& [key, value] : expected) {
          std::string got = settings::GetSetting(key);
          if (got != value) {
            same = false;
            std::fprintf(stderr, "%s: got \"%s\" (%zu bytes), want %zu bytes\n", key.c_str(), got.c_str(), got.size(),
                         value.size());
          }
        }
        std::fflush(stderr);
        _exit(same ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace settings_readback
