// Opening the TCP connection: name resolution and connection share one time
// limit, spread over the addresses the name resolves to.
#pragma once

#include <chrono>
#include <expected>
#include <string>

#include "base/unique_fd.h"
#include "ldapclient/address.h"
#include "ldapclient/error.h"
#include "ldapclient/wait_listener.h"

namespace tessarow::ldapclient {

// A blocking, connected TCP socket to `server`, or a network error (code 200)
// that describes why none could be opened within `limit`: of kind kAddress
// when the name does not resolve, else the kind of the last address's
// failure (a refused connection is kSystem with ECONNREFUSED). `listener`
// (if any) hears of each wait as fd_wait.h tells.
std::expected<base::UniqueFd, Error> DialTcp(const HostPort& server, std::chrono::milliseconds limit,
                                             WaitListener* listener = nullptr);

}  // namespace tessarow::ldapclient
