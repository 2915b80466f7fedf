// The lines that say why a report has no credentials, from a settings store
// in each state the loader can leave it in.
#include "cmd/settings_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessarow::cmd {
namespace {

using settings::FileOutcome;
using settings::Mapping;
using settings::Value;

// Builds a store as the loader leaves it after trying one named file: its path, the outcome and
// the read error, which stays empty unless given (the not-found, wrong-extension and read cases
// pass none). Every other field keeps its default.
settings::Settings Store(std::string path, FileOutcome outcome, settings::ReadError error = {}) {
  settings::Settings store;
  store.filePath = std::move(path);
  store.fileOutcome = outcome;
  store.fileError = std::move(error);
  return store;
}

TEST(SettingsExplanation, WhatBecameOfTheFile) {
  // No filePath, only a directory and a base name: the text lists every extension tried after the
  // name and tells the user to move configure's config.yaml to the name with ".yaml".
  settings::Settings search;
  search.searchDirectory = "/home/jane";
  search.searchName = ".tessarow";
  search.fileOutcome = FileOutcome::kNotFound;
  const struct {
    settings::Settings store;
    std::string text;
  } cases[] = {
      {Store("/srv/reports/config.yaml", FileOutcome::kNotFound),
       "no settings file at /srv/reports/config.yaml: run \"tessarow configure\" in /srv/reports to write "
       "config.yaml there, or name a settings file with --config"},
      {Store("/srv/../srv/./a.yaml", FileOutcome::kNotFound),
       "no settings file at /srv/a.yaml: run \"tessarow configure\" in /srv to write config.yaml there, or name a "
       "settings file with --config"},
      {Store("/config.yaml", FileOutcome::kNotFound),
       "no settings file at /config.yaml: run \"tessarow configure\" in / to write config.yaml there, or name a "
       "settings file with --config"},
      {search,
       "no settings file .tessarow.json, .toml, .yaml, .yml, .properties, .props, .prop, .hcl, .dotenv, .env or "
       ".ini in /home/jane: run \"tessarow configure\" and move the config.yaml it writes to "
       "/home/jane/.tessarow.yaml, or name a settings file with --config"},
      {Store("creds.YAML", FileOutcome::kUnsupportedExtension),
       "settings file creds.YAML not read: its extension must be json, toml, yaml, yml, properties, props, prop, "
       "hcl, dotenv, env or ini, in lower case"},
      {Store("dir.yaml", FileOutcome::kUnreadable, {"is a directory"}),
       "cannot read settings file dir.yaml: is a directory"},
      {Store("b.yaml", FileOutcome::kNotParsed, {"unterminated quoted scalar", 3, 11}),
       "cannot parse settings file b.yaml: line 3, column 11: unterminated quoted scalar"},
      {Store("b.ini", FileOutcome::kNotParsed, {"neither a section header nor a key and value", 2}),
       "cannot parse settings file b.ini: line 2: neither a section header nor a key and value"},
      {Store("b.json", FileOutcome::kNotParsed, {"nested too deeply"}),
       "cannot parse settings file b.json: nested too deeply"},
      {Store("ok.yaml", FileOutcome::kRead), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileFailureText(c.store), c.text);
}

// The file was read but settings came out empty. Each key is named in lower case with its
// environment variable in upper case, joined by "and" for two and by commas plus "and" for three.
TEST(SettingsExplanation, WhySettingsAreEmptyInAFileThatWasRead) {
  // sectioned holds everything under "creds", while partial has ldapuser at the top level beside a
  // nested mapping. With partial the text blames the file and the environment. With sectioned it
  // names the section for c.yaml, but for c.ini it explains INI sections instead, listing all
  // three keys even though only ldappass is passed.
  Mapping nested;
  SetEntry(nested, "ldapuser", Value::Text("u"));
  Mapping sectioned;
  SetEntry(sectioned, "creds", Value::FromMapping(nested));
  Mapping partial;
  SetEntry(partial, "ldapuser", Value::Text("u"));
  SetEntry(partial, "other", Value::FromMapping(nested));

  const std::string_view pass[] = {"ldappass"};
  const std::string_view all[] = {"ldapuser", "ldappass", "ldapserv"};
  const std::string_view two[] = {"ldappass", "ldapserv"};
  const struct {
    std::string path;
    Mapping values;
    // The keys the caller found empty; a span, so arrays of one, two or three names fit.
    std::span<const std::string_view> empty;
    std::string text;
  } cases[] = {
      {"config.yaml", partial, pass,
       "ldappass is empty: config.yaml gives no text for it, and LDAPPASS is unset or empty"},
      {"config.yaml", partial, two,
       "ldappass and ldapserv are empty: config.yaml gives no text for them, and LDAPPASS and LDAPSERV are unset "
       "or empty"},
      {"c.json", Mapping{}, all,
       "ldapuser, ldappass and ldapserv are empty: c.json gives no text for them, and LDAPUSER, LDAPPASS and "
       "LDAPSERV are unset or empty"},
      {"c.yaml", sectioned, all,
       "settings file c.yaml holds its settings under \"creds\": ldapuser, ldappass and ldapserv must stand at the "
       "top level, not inside a section or mapping"},
      {"c.ini", sectioned, pass,
       "settings file c.ini gives no setting: an INI file holds every key in a section (those before the first "
       "header in \"default\"), and ldapuser, ldappass and ldapserv must stand at the top level; write them in "
       "YAML, as configure does"},
  };
  for (const auto& c : cases) {
    // Store leaves fileValues empty, so each case's mapping is copied in after the outcome is set
    // to kRead.
    settings::Settings store = Store(c.path, FileOutcome::kRead);
    store.fileValues = c.values;
    EXPECT_EQ(EmptySettingsText(store, c.empty), c.text) << c.path;
  }
}

}  // namespace
}  // namespace tessarow::cmd
