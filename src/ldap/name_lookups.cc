/*
 * Answers name look-ups for a list of DNs in list order. With a window of 1, or without
 * attributes, each Next makes one LdapLookupName. Otherwise SendAhead starts paged searches ahead,
 * ids_ keeps their message IDs, and Next finishes them one by one in order.
 */
#include "ldap/name_lookups.h"

#include "base/build_config.h"
#include "ldapclient/search.h"

namespace tessarow::ldap {

NameLookups::NameLookups(std::span<const std::string> attributes, Session& session, int window)
    : attributes_(attributes), session_(session), window_(window > 1 ? static_cast<size_t>(window) : 1) {}

void NameLookups::Add(std::span<const std::string_view> dns) { dns_.insert(dns_.end(), dns.begin(), dns.end()); }

void NameLookups::SendAhead() {
  // started_ - next_ counts the searches in flight: with a window of 8, next_ 3 and started_ 11,
  // nothing more is sent; once a start fails, none follows.
  while (!notStarted_ && started_ < dns_.size() && started_ - next_ < window_) {
    auto id = ldapclient::StartPagedSearch(session_.client(), base::kSearchBase, LookupNameFilter(dns_[started_]), attributes_);
    if (!id) {
      notStarted_ = DirectoryError::FromClient(id.error());
      return;
    }
    ids_.push_back(*id);
    ++started_;
  }
}

std::expected<std::vector<std::string>, DirectoryError> NameLookups::Next() {
  std::string_view dn = dns_[next_];
  // Without attributes nothing is sent at all (the EmptyInput notice).
  if (window_ == 1 || attributes_.empty()) {
    ++next_;
    return LdapLookupName(dn, session_, attributes_);
  }
  ldapclient::Session::WaitsFor lookUp(session_.client(), kLookUpStep);
  SendAhead();
  // Equal counts here mean SendAhead could not start this DN's search, so its stored failure is
  // returned.
  if (next_ == started_) return std::unexpected(std::move(*notStarted_));
  int64_t id = ids_.front();
  ids_.pop_front();
  ++next_;
  std::vector<std::string> values;
  auto searched = ldapclient::FinishPagedSearch(session_.client(), id, base::kSearchBase, LookupNameFilter(dn),
                                                attributes_, AppendValuesTo(values));
  if (!searched) return std::unexpected(DirectoryError::FromClient(searched.error()));
  return values;
}

}  // namespace tessarow::ldap
