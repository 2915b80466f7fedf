// The report model: what a report hands its renderer, in the order it learns
// it. Facts come as rows, plain structs; the lines of the text report that
// carry no fact of their own (headers, role headings, messages, the empty
// line after a group) come as lines. The text renderer writes the plain-text
// report from both, line by line as it is formed; the data renderers write
// the rows alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessarow::report {

// One group of an account report. Every view is valid during the call only.
struct AccountRow {
  std::string_view person;                // the address asked about; empty in a report on every group
  std::string_view personDn;              // the DN the address belongs to; empty likewise
  std::optional<std::string_view> group;  // the group's cn as stored, when known
  std::string_view groupDn;
  // How the text report writes the line: with a prefix, the cn with the
  // first "<prefix> " turned into the role label (the DN when there is no
  // cn); without, the first component of the DN with "CN=" turned into it.
  std::string_view prefix;
  // With nested groups: the groups between the group and the person, from
  // the group downward; empty for a direct membership.
  std::span<const std::string_view> via = {};
};

// One member of one group of a membership report.
struct MemberRow {
  std::optional<std::string_view> group;  // the group's cn as stored, when it has one
  std::string_view memberDn;              // the member value
  std::string name;                       // the display name the text report shows
  std::optional<std::string_view> email;  // none when the look-up gave no address
  // With nested groups: the groups between the group and the member, from
  // the group downward; empty for a direct member.
  std::span<const std::string_view> via = {};
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // A line of the text report that is no fact.
  virtual void Line(std::string_view line) = 0;
  virtual void Account(const AccountRow& row) = 0;
  virtual void Member(const MemberRow& row) = 0;
};

// The plain-text report: every line written as soon as it is formed.
class TextRenderer final : public Renderer {
 public:
  // `showEmail`: member lines end with ": " and the address, or "No email".
  explicit TextRenderer(bool showEmail = false) : showEmail_(showEmail) {}

  void Line(std::string_view line) override;
  void Account(const AccountRow& row) override;
  void Member(const MemberRow& row) override;

 private:
  bool showEmail_;
};

// " (via A > B)" for a chain of groups; empty text for none.
std::string ViaSuffix(std::span<const std::string_view> via);

// The chain's names joined by " > ".
std::string ViaText(std::span<const std::string_view> via);

// The line of an account row in the text report.
std::string AccountLine(const AccountRow& row);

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
