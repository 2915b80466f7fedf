#include "ldap/group_members.h"

#include <charconv>
#include <limits>
#include <string>

namespace tessarow::ldap {

namespace {

// A whole decimal number: digits only, no sign, no room left over.
std::optional<uint64_t> Decimal(std::string_view text) {
  uint64_t n = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// "<attribute>;range=", the start of every slice's attribute name.
std::string RangePrefix(std::string_view attribute) { return std::string(attribute) + ";range="; }

// Gathers the slices of the entries of one reply (or of the entry itself)
// and works out where the next slice starts.
class SliceReader {
 public:
  SliceReader(std::string_view attribute, std::vector<std::string_view>& values)
      : attribute_(attribute), prefix_(RangePrefix(attribute)), values_(values) {}

  void Take(const AttributeMap& attributes) {
    for (Attribute attribute : attributes) {
      if (!attribute.name.starts_with(prefix_)) continue;
      values_.insert(values_.end(), attribute.values.begin(), attribute.values.end());
      lastRange_ = ParseValueRange(attribute.name, attribute_);
    }
  }

  // The LOW of the slice to ask for next, when the last slice read is well
  // formed, not the last one, and ends at or after `asked` (the LOW that was
  // asked for), so every request moves on and none repeats.
  std::optional<uint64_t> Next(uint64_t asked) const {
    if (!lastRange_ || lastRange_->last || lastRange_->high < asked) return std::nullopt;
    return lastRange_->high + 1;
  }

 private:
  std::string_view attribute_;
  std::string prefix_;
  std::vector<std::string_view>& values_;
  std::optional<ValueRange> lastRange_;
};

}  // namespace

std::optional<ValueRange> ParseValueRange(std::string_view name, std::string_view attribute) {
  if (!name.starts_with(attribute)) return std::nullopt;
  name.remove_prefix(attribute.size());
  constexpr std::string_view kRangeOption = ";range=";
  if (!name.starts_with(kRangeOption)) return std::nullopt;
  std::string_view range = name.substr(kRangeOption.size());
  size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::optional<uint64_t> low = Decimal(range.substr(0, dash));
  if (!low) return std::nullopt;
  std::string_view highText = range.substr(dash + 1);
  if (highText == "*") return ValueRange{.low = *low, .high = 0, .last = true};
  std::optional<uint64_t> high = Decimal(highText);
  if (!high || *high < *low || *high == std::numeric_limits<uint64_t>::max()) return std::nullopt;
  return ValueRange{.low = *low, .high = *high, .last = false};
}

bool SlicesMissing(const AttributeMap& attributes, RangedAttribute attribute) {
  std::vector<std::string_view> values;
  SliceReader first(attribute.name, values);
  first.Take(attributes);
  return first.Next(0).has_value();
}

std::expected<RangedValues, DirectoryError> LdapRangedValues(std::string_view dn, const AttributeMap& attributes,
                                                             RangedAttribute attribute, Directory& directory) {
  RangedValues ranged;
  Values plain = attributes.Find(attribute.name);
  ranged.values.assign(plain.begin(), plain.end());

  SliceReader first(attribute.name, ranged.values);
  first.Take(attributes);
  std::optional<uint64_t> next = first.Next(0);
  if (!next) return ranged;

  while (next) {
    auto found = directory.Slice(dn, attribute, *next);
    if (!found) return std::unexpected(std::move(found.error()));
    const LdapMap& reply = ranged.replies.emplace_back(std::move(*found));
    SliceReader slices(attribute.name, ranged.values);
    for (Entry entry : reply) slices.Take(entry.attributes);
    next = slices.Next(*next);
  }
  return ranged;
}

}  // namespace tessarow::ldap
