/*
 * Answers the directory queries over one client session. Each query takes its filter and
 * attributes from the queries namespace and runs a paged search under the search base, and a
 * client error becomes a DirectoryError. Results come back flattened into a string list through
 * AppendValuesTo, or keyed by DN and attribute in an LdapMap. Connect dials, secures and binds,
 * and keeps each directory in a list that is never freed. Bulk reads batch DNs into searches of
 * kDnsPerSearch, and the windowed ones go through SearchWindow.
 */
#include "ldap/session_directory.h"

#include "base/build_config.h"
#include "ldap/dn_text.h"
#include "ldap/queries.h"
#include "ldap/search_window.h"
#include "ldapclient/filter.h"

namespace tessarow::ldap {
namespace {

// A paged search under the search base.
std::expected<void, DirectoryError> Search(ldapclient::Session& client, const ldapclient::SearchFilter& filter,
                                           std::span<const std::string> attributes,
                                           const ldapclient::EntryCallback& onEntry) {
  // Entries reach onEntry from inside PagedSearch; only the error type is converted here.
  auto searched = ldapclient::PagedSearch(client, base::kSearchBase, filter, attributes, onEntry);
  if (!searched) return std::unexpected(DirectoryError::FromClient(searched.error()));
  return {};
}

// The entries' values, flattened.
std::expected<std::vector<std::string>, DirectoryError> FindValues(ldapclient::Session& client,
                                                                   const ldapclient::SearchFilter& filter,
                                                                   std::span<const std::string> attributes) {
  std::vector<std::string> values;
  // The callback captures values by reference, and the local outlives the search.
  auto searched = Search(client, filter, attributes, AppendValuesTo(values));
  if (!searched) return std::unexpected(std::move(searched.error()));
  return values;
}

// Person look-ups through a search window: the requests of one at a time,
// sent as far ahead as the window lets them.
class WindowedPersonLookups final : public PersonLookups {
 public:
  // The window borrows the same session that client_ refers to.
  WindowedPersonLookups(ldapclient::Session& client, int window) : client_(client), searches_(client, window) {}

  void Add(std::span<const std::string_view> dns) override {
    // Each DN becomes its own search, only queued here; the sending happens in Next.
    for (std::string_view dn : dns) searches_.Add(queries::PersonByDn(dn), queries::PersonAttributes());
  }

  std::expected<PersonValues, DirectoryError> Next() override {
    ldapclient::Session::WaitsFor lookUp(client_, kLookUpStep);
    PersonValues values;
    // Answers arrive in the order the DNs were added; a DN with no user entry yields an empty
    // value list, not an error.
    auto answered = searches_.Next(AppendValuesTo(values));
    if (!answered) return std::unexpected(std::move(answered.error()));
    return values;
  }

 private:
  ldapclient::Session& client_;
  SearchWindow searches_;
};

}  // namespace

std::expected<SessionDirectory*, DirectoryError> Connect(const Login& login, Notices& notices) {
  // Held by a container that is itself never destroyed, so no session is
  // closed before the process ends, not even one whose StartTLS or bind failed.
  static auto* open = new std::vector<std::unique_ptr<SessionDirectory>>();
  notices.Progress(Notices::Stage::kConnecting, login.server);
  // Notices is passed as the session's reporter, so it must live as long as the session.
  auto client = ldapclient::Session::Dial(login.server, notices, std::chrono::seconds(60), login.options.waitLimit);
  if (!client) return std::unexpected(DirectoryError::FromClient(client.error()));
  notices.Progress(Notices::Stage::kLoggingIn, login.server);
  // Stored before Secure and Bind run, so a session whose login fails is still held open in the
  // list.
  SessionDirectory& directory = *open->emplace_back(std::make_unique<SessionDirectory>(std::move(*client), notices));
  if (auto secured = directory.client().Secure(); !secured) {
    return std::unexpected(DirectoryError::FromClient(secured.error()));
  }
  if (auto bound = directory.client().Bind(login.user, login.password); !bound) {
    return std::unexpected(DirectoryError::FromClient(bound.error()));
  }
  // Stage kSearching takes no subject, so an empty view is passed.
  notices.Progress(Notices::Stage::kSearching, {});
  return &directory;
}

std::expected<std::vector<std::string>, DirectoryError> SessionDirectory::Find(
    std::string_view filter, std::span<const std::string> attributes) {
  // Example: Find("", attrs) sends nothing, gives the EmptyInput notice and returns an empty list
  // rather than an error.
  if (filter.empty() || attributes.empty()) {
    notices_.EmptyInput();
    return std::vector<std::string>();
  }
  return FindValues(client(), filter, attributes);
}

std::expected<LdapMap, DirectoryError> SessionDirectory::FindMap(const ldapclient::SearchFilter& filter,
                                                                 std::span<const std::string> attributes) {
  LdapMap map;
  // A failure drops the partly filled map.
  auto searched = Search(client(), filter, attributes, [&](const ldapclient::EntryView& entry) { map.Add(entry); });
  if (!searched) return std::unexpected(std::move(searched.error()));
  return map;
}

std::expected<std::vector<std::string>, DirectoryError> SessionDirectory::LookUpName(
    std::string_view dn, std::span<const std::string> attributes) {
  if (attributes.empty()) {
    notices_.EmptyInput();
    return std::vector<std::string>();
  }
  ldapclient::Session::WaitsFor lookUp(client(), kLookUpStep);
  return FindValues(client(), queries::PersonByDn(dn), attributes);
}

std::expected<std::string, DirectoryError> SessionDirectory::PersonByAddress(std::string_view address) {
  ldapclient::Session::WaitsFor lookUp(client(), kLookUpStep);
  // The attribute list is never empty here, so Find's empty-input check can only fire on the
  // filter.
  auto found = Find(queries::PersonByAddress(address), queries::PersonByAddressAttributes());
  if (!found) return std::unexpected(std::move(found.error()));
  // Only the first value is kept; an address that matches no entry gives an empty string.
  return found->empty() ? std::string() : std::move(found->front());
}

std::expected<LdapMap, DirectoryError> SessionDirectory::GroupsByPrefix(std::string_view prefix, bool withMembers) {
  // Kept in a local so the text view that FindMap receives stays valid for the whole search.
  const std::string filter = queries::GroupsByPrefix(prefix);
  return FindMap(std::string_view(filter), queries::GroupAttributes(withMembers));
}

std::expected<LdapMap, DirectoryError> SessionDirectory::GroupsOfMember(std::string_view prefix, std::string_view dn) {
  const std::string filter = queries::GroupsOfMember(prefix, dn);
  return FindMap(std::string_view(filter), queries::GroupAttributes(/*withMembers=*/false));
}

std::expected<LdapMap, DirectoryError> SessionDirectory::PersonWithGroups(std::string_view dn) {
  return FindMap(queries::PersonByDn(dn), queries::PersonWithGroupsAttributes());
}

std::expected<LdapMap, DirectoryError> SessionDirectory::Slice(std::string_view dn, RangedAttribute attribute,
                                                               uint64_t low) {
  // A one-element array lets the built attribute name pass as a span, and it lives until FindMap
  // returns.
  const std::string wanted[] = {queries::SliceAttribute(attribute.name, low)};
  return FindMap(queries::EntryByDn(attribute.objectClass, dn), wanted);
}

std::unique_ptr<PersonLookups> SessionDirectory::LookUpPeople(int window) {
  // The lookups object borrows this directory's session and must not outlive it.
  return std::make_unique<WindowedPersonLookups>(client(), window);
}

std::expected<PeopleByKey, DirectoryError> SessionDirectory::PeopleByDn(std::span<const std::string_view> dns) {
  PeopleByKey people;
  std::vector<std::string_view> batch;
  // Sends the pending batch as one search and empties it. An empty batch sends nothing, so the
  // call after the loop is harmless when the input ended on a full batch.
  auto search = [&]() -> std::expected<void, DirectoryError> {
    if (batch.empty()) return {};
    auto searched = Search(client(), queries::PeopleByDn(batch), queries::PersonAttributes(),
                           [&](const ldapclient::EntryView& entry) { AppendValuesTo(people[DnKey(entry.dn)])(entry); });
    batch.clear();
    return searched;
  };
  for (std::string_view dn : dns) {
    if (!ldapclient::IsFilterText(dn)) {
      // Its own look-up, whose filter fails to compile as the text report's
      // look-up of it does.
      auto alone = LookUpName(dn, queries::PersonAttributes());
      if (!alone) return std::unexpected(std::move(alone.error()));
      // An empty answer adds no key, the same as a DN the batched search finds nothing for.
      if (!alone->empty()) people[DnKey(dn)] = std::move(*alone);
      continue;
    }
    batch.push_back(dn);
    // Example: 450 usable DNs give searches of 200 and 200 here, and 50 after the loop.
    if (batch.size() == queries::kDnsPerSearch) {
      if (auto searched = search(); !searched) return std::unexpected(std::move(searched.error()));
    }
  }
  if (auto searched = search(); !searched) return std::unexpected(std::move(searched.error()));
  return people;
}

std::expected<std::vector<LdapMap>, DirectoryError> SessionDirectory::NestedLevel(std::span<const std::string> dns,
                                                                                  NestedDirection direction,
                                                                                  int window) {
  std::vector<std::string_view> asked;
  for (const std::string& dn : dns) {
    // asked views the strings in dns, which must stay alive until every answer has been read.
    if (ldapclient::IsFilterText(dn)) asked.push_back(dn);
  }
  const std::span<const std::string_view> all(asked);
  SearchWindow searches(client(), window);
  // Example: 450 usable DNs make three searches of 200, 200 and 50, each answered into its own
  // LdapMap.
  for (size_t from = 0; from < all.size(); from += queries::kDnsPerSearch) {
    const std::span<const std::string_view> some =
        all.subspan(from, std::min(queries::kDnsPerSearch, all.size() - from));
    searches.Add(queries::NestedLevel(direction, some), queries::NestedLevelAttributes(direction));
  }
  std::vector<LdapMap> answers;
  ldapclient::Session::WaitsFor lookUp(client(), kLookUpStep);
  while (!searches.done()) {
    // The map is added before its read, and the callback touches only this one.
    LdapMap& answer = answers.emplace_back();
    auto answered = searches.Next([&](const ldapclient::EntryView& entry) { answer.Add(entry); });
    if (!answered) return std::unexpected(std::move(answered.error()));
  }
  return answers;
}

ldapclient::EntryCallback AppendValuesTo(std::vector<std::string>& values) {
  // The attribute names are dropped, so values from different attributes cannot be told apart in
  // the result.
  return [&values](const ldapclient::EntryView& entry) {
    for (const ldapclient::AttributeView& attribute : entry.attributes) {
      values.insert(values.end(), attribute.values.begin(), attribute.values.end());
    }
  };
}

}  // namespace tessarow::ldap
