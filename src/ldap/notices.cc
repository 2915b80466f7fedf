/*
 * Passes the session's report of an unasked-for message on as an UnansweredMessage notice, with a
 * listing that formats lines only when read.
 */
#include "ldap/notices.h"

#include "ldapclient/ber_listing.h"

namespace tessarow::ldap {

void MessageListing::ForEachLine(const std::function<void(std::string_view)>& emit) const {
  ldapclient::ber::ListElements(message_, emit);
}

void Notices::UnexpectedMessage(int64_t messageId, bool closing, const ldapclient::ber::Element& message) {
  UnansweredMessage(messageId, closing, MessageListing(message));
}

}  // namespace tessarow::ldap
