// Framing: bytes fed in, whole BER messages out. The reader never touches a
// stream: whoever owns one reads into Room(), tells Fed() how much came and
// takes the messages with Next(). It knows nothing of message IDs or
// requests; what to do with a message, and with a failure, is its caller's
// business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "ldapclient/ber_decoder.h"
#include "ldapclient/error.h"
#include "ldapclient/receive_buffer.h"

namespace tessarow::ldapclient {

class MessageReader {
 public:
  // What the caller knows of the input beyond the bytes fed so far.
  enum class Input {
    kMayFollow,  // more may come
    kPaused,     // nothing more has come for now: a message of indefinite length held back may be whole
    kEnded,      // nothing more will come
  };

  // Every LDAP message is a SEQUENCE: from now on input whose first byte is
  // anything else fails with kNotLdap.
  void ExpectLdapFirst() { expectLdapFirst_ = true; }

  // Room after the bytes received, at least a read block, for the caller to
  // read into; empty when the memory is not there.
  std::span<char> Room();
  // The first `size` bytes of Room() hold new input.
  void Fed(size_t size);
  // Copies `bytes` in (Room and Fed for bytes at hand); false when the
  // memory is not there.
  bool Feed(std::string_view bytes);

  // The next whole message: true, and message() is it; false when the bytes
  // fed do not hold one yet. Fails with the decoder's error (kMalformed),
  // kNotLdap, or with `input` kEnded and no whole message, kEndOfStream.
  // The message views the reader's bytes and stays valid until the next call
  // of Next, Room or Feed.
  std::expected<bool, Error> Next(Input input = Input::kMayFollow);
  // After Next gave false: a message of indefinite length has come in part
  // and has not been tried on what came since. Look at the input before
  // waiting; if nothing more has come, Next(kPaused) tries it, so that a
  // pause in the stream is not taken for a message still on its way.
  bool LookBeforeWaiting() const { return needed_ != 0 && !neededDeclared_ && !tried_; }

  const ber::Element& message() const { return message_; }
  // The bytes of the message last handed out.
  std::string_view messageBytes() const { return {buffer_.data() + start_, handedOut_}; }

  // Bytes received and not yet handed out.
  std::string_view Pending() const { return {buffer_.data() + start_ + handedOut_, end_ - start_ - handedOut_}; }
  // A whole message has come.
  bool heardMessage() const { return heardMessage_; }
  // Forgets every byte received: what follows belongs to another layer.
  void Clear();

 private:
  // Lets go of the message last handed out.
  void Release();
  // Makes room for the next read; false when the memory is not there.
  bool MakeRoom();
  // Gives back a block grown for a large message once little of it is left.
  void ShrinkIfDrained();
  std::string_view Buffered() const { return {buffer_.data() + start_, end_ - start_}; }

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
  bool tried_ = false;           // decoding failed on every byte here: only more bytes can help
  ber::Element message_;
};

}  // namespace tessarow::ldapclient
