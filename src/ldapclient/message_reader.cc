#include "ldapclient/message_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace tessarow::ldapclient {

namespace {

constexpr size_t kReadBlock = 64 * 1024;
// A buffer grown for one large message is given back once it is drained.
constexpr size_t kKeepBuffer = 1024 * 1024;

}  // namespace

void MessageReader::Restack(ByteStream& stream) {
  stream_ = &stream;
  start_ = end_ = handedOut_ = needed_ = 0;
  message_ = {};
}

std::expected<size_t, Error> MessageReader::DecodeBuffered() {
  auto used = ber::DecodeElement(Buffered(), message_);
  if (used) {
    handedOut_ = *used;
    needed_ = 0;
    heardMessage_ = true;
  }
  return used;
}

std::expected<bool, MessageReader::Failure> MessageReader::Next(bool wait) {
  start_ += handedOut_;
  handedOut_ = 0;
  ShrinkIfDrained();
  bool idle = false;   // a look found nothing more on the stream for now
  bool tried = false;  // decoding failed on what is here: wait for more
  for (;;) {
    size_t have = end_ - start_;
    if (have > 0 && !heardMessage_ && expectLdapFirst_ && buffer_.data()[start_] != '\x30')
      return std::unexpected(Foreign());
    if (have > 0 && (needed_ == 0 || have >= needed_ || (idle && !neededDeclared_))) {
      auto used = DecodeBuffered();
      if (used) return true;
      if (!used.error().truncated) return std::unexpected(Framing(used.error().cause));
      // Wait for as many bytes as the message declares before decoding it
      // again; a declared length is never used to allocate. A message of
      // indefinite length is tried again when its bytes have doubled, or
      // when the stream pauses, so a huge one is not decoded over and over.
      auto header = ber::DecodeHeader(Buffered());
      neededDeclared_ = header && header->length >= 0;
      needed_ = neededDeclared_ ? header->size + static_cast<uint64_t>(header->length)
                                : std::max(2 * have, have + kReadBlock);
      tried = true;
      idle = false;
    }

    if (!MakeRoom()) return std::unexpected(Framing("cannot hold the message in memory"));
    // While an indefinite-length message arrives, look before waiting, so a
    // pause in the stream (the message may be whole) is noticed.
    bool look = wait && needed_ != 0 && !neededDeclared_ && !tried;
    if (wait && !look) listener_.BeforeBlocking();
    auto got = stream_->Read(std::span<char>(buffer_.data() + end_, buffer_.size() - end_), wait && !look);
    if (!got) return std::unexpected(Failure{Failure::kStream, std::move(got.error())});
    if (got->endOfStream) {
      // The first fault in stream order wins: a decode error inside what did
      // arrive, else the early end itself.
      if (end_ > start_) {
        auto used = DecodeBuffered();
        if (used) return true;
        return std::unexpected(Framing(used.error().cause));
      }
      return std::unexpected(Framing("unexpected EOF"));
    }
    if (got->size == 0) {
      if (!look) return false;
      idle = true;
      continue;
    }
    end_ += got->size;
    tried = false;
  }
}

MessageReader::Failure MessageReader::Foreign() {
  // What else has arrived already belongs to the same greeting or answer.
  if (MakeRoom()) {
    auto got = stream_->Read(std::span<char>(buffer_.data() + end_, buffer_.size() - end_), false);
    if (got) end_ += got->size;
  }
  return Failure{Failure::kForeign, Error::Plain("no LDAP message")};
}

bool MessageReader::MakeRoom() {
  if (buffer_.size() - end_ >= kReadBlock) return true;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (buffer_.size() - end_ >= kReadBlock) return true;
  // Doubling keeps a large message to a few resizes; the pages past what has
  // arrived are never touched.
  return buffer_.Resize(std::max(buffer_.size() * 2, end_ + kReadBlock));
}

void MessageReader::ShrinkIfDrained() {
  size_t left = end_ - start_;
  if (left == 0) start_ = end_ = 0;
  if (buffer_.size() <= kKeepBuffer || left > kKeepBuffer / 2) return;
  // What is left (the start of the next message) moves to a fresh block; the
  // large one goes back to the system. On failure the large block stays.
  if (buffer_.Renew(std::max(kReadBlock, left + kReadBlock), start_, left)) {
    start_ = 0;
    end_ = left;
  }
}

}  // namespace tessarow::ldapclient
