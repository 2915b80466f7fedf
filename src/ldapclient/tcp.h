// Opening the TCP connection: name resolution and connection share one time
// limit, spread over the addresses the name resolves to.
#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "base/unique_fd.h"
#include "ldapclient/address.h"

namespace tessarow::ldapclient {

// A blocking, connected TCP socket to `server`, or a description of why none
// could be opened within `limit`.
std::expected<base::UniqueFd, std::string> DialTcp(const HostPort& server, std::chrono::milliseconds limit);

}  // namespace tessarow::ldapclient
