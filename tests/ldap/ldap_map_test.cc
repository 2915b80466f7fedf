// The compact DN -> name -> values map: what goes in comes back in arrival
// order, merged under repeated DNs and names, whatever the sizes involved.
#include "ldap/ldap_map.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ldapclient = tessarow::ldapclient;
namespace ldap = tessarow::ldap;

namespace {

using ldapclient::AttributeView;
using ldapclient::EntryView;
using Texts = std::vector<std::string>;

// One received attribute, owning what the views point at.
struct Received {
  std::string name;
  std::vector<std::string_view> values;
};

void Add(ldap::LdapMap& map, std::string_view dn, const std::vector<Received>& attributes) {
  std::vector<AttributeView> views;
  for (const Received& attribute : attributes) views.push_back({attribute.name, attribute.values});
  map.Add(EntryView{dn, views});
}

Texts Strings(ldap::Values values) { return Texts(values.begin(), values.end()); }

TEST(LdapMap, MergesRepeatedDnsAndNamesInArrivalOrder) {
  ldap::LdapMap map;
  Add(map, "CN=a", {{"member", {"m1"}}, {"cn", {"a"}}, {"member", {"m2", ""}}});
  Add(map, "CN=none", {{"cn", {}}});
  Add(map, "CN=b", {{"cn", {"b"}}});
  Add(map, "CN=a", {{"cn", {"a2"}}, {"member;range=0-1", {"r"}}, {"member", {"m3"}}});

  ASSERT_EQ(map.size(), 2u);
  EXPECT_FALSE(map.Find("CN=none"));
  EXPECT_FALSE(map.Find("cn=a"));  // DNs are compared byte for byte
  std::vector<std::string> dns;
  for (const auto& [dn, attributes] : map) dns.emplace_back(dn);
  EXPECT_EQ(dns, (Texts{"CN=a", "CN=b"}));

  ldap::AttributeMap a = *map.Find("CN=a");
  std::vector<std::string> names;
  for (const auto& [name, values] : a) names.emplace_back(name);
  EXPECT_EQ(names, (Texts{"member", "cn", "member;range=0-1"}));
  EXPECT_EQ(Strings(a.Find("member")), (Texts{"m1", "m2", "", "m3"}));
  EXPECT_EQ(Strings(a.Find("cn")), (Texts{"a", "a2"}));
  EXPECT_TRUE(a.Find("memberOf").empty());
  EXPECT_FALSE(map.Find("CN=c"));
}

TEST(LdapMap, HoldsManyEntriesAndLargeValues) {
  // Enough entries to grow the index several times, and values longer than a
  // block of the arena as well as a length that needs three octets.
  ldap::LdapMap map;
  std::string big(200000, 'x');
  std::string medium(20000, 'y');
  for (int i = 0; i < 3000; ++i) {
    std::string dn = "CN=group " + std::to_string(i) + ",DC=example";
    std::string member = "CN=member " + std::to_string(i);
    if (i == 1234) {
      Add(map, dn, {{"cn", {big}}, {"member", {medium, member}}});
    } else {
      Add(map, dn, {{"cn", {dn}}, {"member", {member}}});
    }
  }
  ASSERT_EQ(map.size(), 3000u);
  for (int i = 0; i < 3000; i += 7) {
    std::string dn = "CN=group " + std::to_string(i) + ",DC=example";
    ASSERT_TRUE(map.Find(dn)) << dn;
    EXPECT_EQ(Strings(map.Find(dn)->Find("member")).back(), "CN=member " + std::to_string(i));
  }
  ldap::AttributeMap special = *map.Find("CN=group 1234,DC=example");
  EXPECT_EQ(special.Find("cn").front(), big);
  EXPECT_EQ(Strings(special.Find("member")), (Texts{medium, "CN=member 1234"}));
}

TEST(LdapMap, InNameOrderSortsByFirstValueThenDn) {
  // Names sharing a long beginning, names that end inside the part compared
  // as a number, a byte above 0x7F, equal names, and an entry without the
  // attribute (ordered by its DN).
  ldap::LdapMap map;
  Add(map, "CN=5", {{"cn", {"AWS SSO 123456789012 ReadOnly"}}});
  Add(map, "CN=4", {{"cn", {"AWS SSO 123456789012 Admin", "Z"}}});
  Add(map, "CN=3", {{"cn", {"AWS SSO 1234"}}});
  Add(map, "CN=2", {{"cn", {"AWS SSO 1234"}}});
  Add(map, "AWS SSO 12", {{"member", {"m"}}});
  Add(map, "CN=1", {{"cn", {"AWS SSO \xC3\xA9"}}});
  Add(map, "CN=0", {{"cn", {"AWS SSO 123"}}});

  std::vector<std::string> order;
  for (const ldap::NamedEntry& entry : ldap::InNameOrder(map, "cn")) {
    order.push_back(std::string(entry.dn) + (entry.named() ? "" : " (unnamed)"));
  }
  EXPECT_EQ(order, (Texts{"AWS SSO 12 (unnamed)", "CN=0", "CN=2", "CN=3", "CN=4", "CN=5", "CN=1"}));
  EXPECT_TRUE(ldap::InNameOrder(ldap::LdapMap(), "cn").empty());
}

}  // namespace
