// Framing: bytes from a ByteStream in, whole BER messages out. The reader
// knows nothing of message IDs or requests; what to do with a message, and
// with a failure, is its caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/byte_stream.h"
#include "ldapclient/error.h"
#include "ldapclient/receive_buffer.h"

namespace tessarow::ldapclient {

// Told just before the reader (or anything else on the stream) blocks, so
// whoever holds back output can let it out first.
class BlockingListener {
 public:
  virtual ~BlockingListener() = default;
  virtual void BeforeBlocking() = 0;
};

class MessageReader {
 public:
  // Why no message came.
  struct Failure {
    enum Kind {
      kStream,   // the stream failed: `error` is the stream's own
      kFraming,  // the bytes end early or are no BER: `error.cause` says how
      kForeign,  // the first byte of the stream is no LDAP message
    };
    Kind kind;
    Error error;
  };

  // Reads from `stream`, telling `listener` before every read that waits.
  // Both must outlive the reader.
  MessageReader(ByteStream& stream, BlockingListener& listener) : stream_(&stream), listener_(listener) {}

  // Every LDAP message is a SEQUENCE: from now on a stream whose first byte
  // is anything else is a kForeign failure, after one more look at what has
  // arrived so that `Pending` shows the whole greeting.
  void ExpectLdapFirst() { expectLdapFirst_ = true; }

  // The next whole message. With `wait`, reads until one is whole or the
  // stream fails; without, false when none is whole yet. The message views
  // the reader's bytes and stays valid until the next call.
  std::expected<bool, Failure> Next(bool wait);
  const ber::Element& message() const { return message_; }
  // The bytes of the message last handed out.
  std::string_view messageBytes() const { return {buffer_.data() + start_, handedOut_}; }

  // Bytes received and not yet handed out.
  std::string_view Pending() const { return {buffer_.data() + start_ + handedOut_, end_ - start_ - handedOut_}; }
  // A whole message has arrived on this stream.
  bool heardMessage() const { return heardMessage_; }
  // Forgets every byte received and reads from `stream` from now on: what
  // follows belongs to the layer stacked there.
  void Restack(ByteStream& stream);

 private:
  std::expected<size_t, Error> DecodeBuffered();
  // Makes room for the next read; false when the memory is not there.
  bool MakeRoom();
  // Gives back a block grown for a large message once little of it is left.
  void ShrinkIfDrained();
  std::string_view Buffered() const { return {buffer_.data() + start_, end_ - start_}; }
  Failure Framing(std::string cause) const { return Failure{Failure::kFraming, Error::Plain(std::move(cause))}; }
  Failure Foreign();

  ByteStream* stream_;
  BlockingListener& listener_;
  bool expectLdapFirst_ = false;
  bool heardMessage_ = false;

  // Received bytes not yet handed out live in buffer_[start_, end_); the
  // message last handed out is the `handedOut_` bytes after start_.
  ReceiveBuffer buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  size_t handedOut_ = 0;
  size_t needed_ = 0;            // bytes the message at start_ needs before decoding is tried again
  bool neededDeclared_ = false;  // needed_ is the message's declared size
  ber::Element message_;
};

}  // namespace tessarow::ldapclient
