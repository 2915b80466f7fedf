// Opening the TCP connection: name resolution and connection share one time
// limit, spread over the addresses the name resolves to.
#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "base/unique_fd.h"
#include "ldapclient/address.h"
#include "ldapclient/error.h"
#include "ldapclient/wait_ticker.h"

namespace tessarow::ldapclient {

// A blocking, connected TCP socket to `server`, or a network error (code 200)
// that describes why none could be opened within `limit`. While it waits,
// `ticker` (if any) ticks as it asks.
std::expected<base::UniqueFd, Error> DialTcp(const HostPort& server, std::chrono::milliseconds limit,
                                             WaitTicker* ticker = nullptr);

}  // namespace tessarow::ldapclient
