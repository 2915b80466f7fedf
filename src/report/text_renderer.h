// The plain-text report, byte for byte the lines the tool has always
// written: the one place where its wording lives. Every line goes to the
// sink as soon as it is formed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/line_sink.h"
#include "report/renderer.h"

namespace tessarow::report {

class TextRenderer final : public Renderer {
 public:
  // `showEmail`: member lines end with ": " and the address, or "No email".
  // The sink must outlive the renderer.
  explicit TextRenderer(LineSink& out, bool showEmail = false) : out_(out), showEmail_(showEmail) {}

  void Begin(Report report, std::string_view prefix) override;
  void InputMissing() override;
  void PersonUnknown() override;
  void ListBegins() override;
  void Account(const AccountRow& row) override;
  void RoleBegins(const RoleGroup& group) override;
  void Member(const MemberRow& row) override;
  void RoleEnds() override;
  void NoneFound() override;

 private:
  LineSink& out_;
  bool showEmail_;
  Report report_ = Report::kGroups;
  std::string_view prefix_;
};

// The heading of a role group in the membership report (without its ": "),
// also what the status line shows while its members are looked up: the cn
// with every "<prefix> " removed, or the DN of a group without a cn.
std::string RoleHeading(const RoleGroup& group, std::string_view prefix);

// The cn with every occurrence of "<prefix> " removed.
std::string RoleOf(std::string_view cn, std::string_view prefix);

// A chain of groups as the reports write it in a line: the names joined by
// " > ".
std::string ViaText(std::span<const std::string_view> via);

// " (via A > B)" for a chain of groups; empty text for none.
std::string ViaSuffix(std::span<const std::string_view> via);

// A group line of the prefix reports: the first "<prefix> " in `cn` becomes
// "Account, Role: "; a cn without it stays as it is.
std::string GroupLine(std::string_view cn, std::string_view prefix);

// The first component of a DN as stored: up to the first comma that is not
// escaped by a backslash (no unescaping, no trimming).
std::string_view FirstDnComponent(std::string_view dn);

// A line of the all-groups report: the first "CN=" of the component becomes
// "Account, Role: "; a component without it stays as it is.
std::string MemberOfLine(std::string_view component);

}  // namespace tessarow::report
