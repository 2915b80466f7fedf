#include "ldapclient/message_reader.h"

#include <algorithm>
#include <cstring>

namespace tessarow::ldapclient {

namespace {

// Room() offers at least this much, so one read takes in many messages.
constexpr size_t kReadBlock = 64 * 1024;
// A buffer grown for one large message is given back once it is drained.
constexpr size_t kKeepBuffer = 1024 * 1024;

}  // namespace

void MessageReader::Clear() {
  start_ = end_ = handedOut_ = needed_ = 0;
  tried_ = false;
  message_ = {};
}

void MessageReader::Release() {
  if (handedOut_ == 0) return;
  start_ += handedOut_;
  handedOut_ = 0;
  ShrinkIfDrained();
}

std::span<char> MessageReader::Room() {
  Release();
  if (!MakeRoom()) return {};
  return {buffer_.data() + end_, buffer_.size() - end_};
}

void MessageReader::Fed(size_t size) {
  end_ += size;
  if (size > 0) tried_ = false;
}

bool MessageReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    std::span<char> room = Room();
    if (room.empty()) return false;
    size_t n = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), n);
    Fed(n);
    bytes.remove_prefix(n);
  }
  return true;
}

std::expected<bool, Error> MessageReader::Next(Input input) {
  Release();
  size_t have = end_ - start_;
  if (have == 0) {
    if (input == Input::kEnded) return std::unexpected(Error::EndOfStream());
    return false;
  }
  if (!heardMessage_ && expectLdapFirst_ && buffer_.data()[start_] != '\x30') {
    return std::unexpected(Error::Plain(Error::Kind::kNotLdap, "no LDAP message"));
  }
  // A message is decoded again only once the bytes it declares are here, or
  // for one of indefinite length when its bytes have doubled or the input
  // pauses, so a huge message is not decoded over and over; a declared
  // length is never used to allocate.
  bool due = needed_ == 0 || have >= needed_ || input == Input::kEnded || (input == Input::kPaused && !neededDeclared_);
  if (!due) return false;
  auto used = ber::DecodeElement(Buffered(), message_);
  if (used) {
    handedOut_ = *used;
    needed_ = 0;
    tried_ = false;
    heardMessage_ = true;
    return true;
  }
  if (!used.error().IsTruncated()) return std::unexpected(std::move(used.error()));
  // The first fault in stream order wins: a decode error inside what did
  // arrive, else the early end itself.
  if (input == Input::kEnded) return std::unexpected(Error::EndOfStream());
  auto header = ber::DecodeHeader(Buffered());
  neededDeclared_ = header && header->length >= 0;
  needed_ =
      neededDeclared_ ? header->size + static_cast<uint64_t>(header->length) : std::max(2 * have, have + kReadBlock);
  tried_ = true;
  return false;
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
