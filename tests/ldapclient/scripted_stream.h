// A scripted ByteStream: hands out the steps of a script in order and
// records what was done with it, so framing and the session can be tested
// at every cutting of the stream and every fault.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ldapclient/byte_stream.h"

namespace tessarow::ldapclient {

// What the scripted stream hands out, in order. A step becomes readable once
// the session has written `afterWrites` requests, as an answer arrives only
// after its request.
struct Step {
  enum Kind { kData, kPause, kEnd, kFail };
  Kind kind = kData;
  std::string bytes;  // kData: the bytes
  size_t afterWrites = 1;
  int systemError = 0;  // kFail: the errno the read fails with
};

inline Step Data(std::string bytes, size_t afterWrites = 1) { return Step{Step::kData, std::move(bytes), afterWrites}; }
inline Step End(size_t afterWrites = 1) { return Step{Step::kEnd, "", afterWrites}; }
inline Step Fail(int systemError, size_t afterWrites = 1) { return Step{Step::kFail, "", afterWrites, systemError}; }

// The script and what the session did with the stream, kept by the test.
struct Script {
  std::deque<Step> steps;
  std::vector<std::string> written;
  size_t reads = 0;
  // Every call on the stream ("write", "wait" for a read that may block,
  // "look" for one that may not, "tls"), in order.
  std::vector<std::string> events;
  bool closed = false;
  int writeFailure = 0;  // when set, every write fails with this errno
  std::string tlsHost;
  std::string tlsReceived;
};

class ScriptedStream final : public ByteStream {
 public:
  explicit ScriptedStream(Script& script) : script_(script) {}

  std::expected<ReadResult, Error> Read(std::span<char> into, bool wait) override {
    ++script_.reads;
    script_.events.push_back(wait ? "wait" : "look");
    while (!script_.steps.empty()) {
      Step& step = script_.steps.front();
      if (step.afterWrites > script_.written.size()) break;
      switch (step.kind) {
        case Step::kPause:
          script_.steps.pop_front();
          if (!wait) return ReadResult{};
          continue;
        case Step::kEnd: return ReadResult{0, true};
        case Step::kFail: return std::unexpected(Error::System(step.systemError));
        case Step::kData: {
          size_t n = std::min(into.size(), step.bytes.size());
          std::memcpy(into.data(), step.bytes.data(), n);
          step.bytes.erase(0, n);
          if (step.bytes.empty()) script_.steps.pop_front();
          return ReadResult{n, false};
        }
      }
    }
    if (wait) {
      ADD_FAILURE() << "the session waits for bytes the script never sends";
      return ReadResult{0, true};
    }
    return ReadResult{};
  }

  std::expected<void, Error> Write(std::string_view bytes) override {
    script_.events.push_back("write");
    if (script_.writeFailure != 0) return std::unexpected(Error::System(script_.writeFailure));
    script_.written.emplace_back(bytes);
    return {};
  }

  void Close() override { script_.closed = true; }

 private:
  Script& script_;
};

// A TlsStacker that records the host and the bytes handed to TLS and keeps
// reading the same script, as if TLS were transparent.
inline TlsStacker ScriptedTls(Script& script) {
  return [&script](std::unique_ptr<ByteStream> below, const std::string& host,
                   std::string_view received) -> std::expected<std::unique_ptr<ByteStream>, Error> {
    script.events.push_back("tls");
    script.tlsHost = host;
    script.tlsReceived = received;
    return below;
  };
}

}  // namespace tessarow::ldapclient
