#!/usr/bin/env python3
"""Computes the reports `--nested` must print from what the directory answers
to ldapsearch, by the rules of those reports written out once more: every
simple chain of groups from a start is followed (32 levels of groups at
most), each entry keeps its shortest chain and of equal ones the least in
name order, and the lines come in the order of a walk that takes each
group's values as stored and descends where a chain leads.

Usage:
  nested_reports.py members PREFIX [--email]   each role group of PREFIX with its members
  nested_reports.py accounts EMAIL [PREFIX]    the groups the person reaches (of PREFIX)

The directory: LDAP_URI, LDAP_BINDDN, LDAP_PASSWORD, LDAP_BASE, and
LDAPTLS_CACERT in the environment. Prints the report between the command's
opening and closing empty lines. Ranged values (member;range=0-1499) are
asked for slice by slice.
"""
import base64
import os
import subprocess
import sys
import tempfile

LIMIT = 32


def ldapsearch(filt, attributes, base=None):
    with tempfile.NamedTemporaryFile("w") as password:
        password.write(os.environ["LDAP_PASSWORD"])
        password.flush()
        argv = ["ldapsearch", "-LLL", "-o", "ldif-wrap=no", "-H", os.environ["LDAP_URI"], "-ZZ", "-x",
                "-D", os.environ["LDAP_BINDDN"], "-y", password.name,
                "-b", base or os.environ["LDAP_BASE"], "-s", "sub", "-E", "pr=500/noprompt", filt] + attributes
        env = dict(os.environ, LDAPTLS_REQCERT="demand", LDAPCONF="/dev/null", LDAPRC="/dev/null")
        run = subprocess.run(argv, capture_output=True, env=env)
    if run.returncode != 0:
        sys.exit("ldapsearch %s failed: %s" % (filt, run.stderr.decode(errors="replace")))
    entries = []
    for block in run.stdout.decode().split("\n\n"):
        attrs = []
        for line in block.split("\n"):
            if not line or line.startswith("#") or ":" not in line:
                continue
            name, _, value = line.partition(":")
            if value.startswith(":"):
                value = base64.b64decode(value[1:].strip()).decode()
            else:
                value = value[1:] if value.startswith(" ") else value
            attrs.append((name, value))
        if attrs and attrs[0][0] == "dn":
            entries.append((attrs[0][1], attrs[1:]))
    return entries


def values(attrs, name):
    return [v for n, v in attrs if n == name]


def ranged(dn, attrs, name, object_class):
    """Every value of a membership attribute, following its slices."""
    out = values(attrs, name)
    slices = [(n, v) for n, v in attrs if n.startswith(name + ";range=")]
    out += [v for _, v in slices]
    while slices:
        high = slices[-1][0].split("=")[1].split("-")[1]
        if high == "*":
            break
        wanted = "%s;range=%d-*" % (name, int(high) + 1)
        filt = "(&(objectClass=%s)(distinguishedName=%s))" % (object_class, escape(dn))
        found = ldapsearch(filt, [wanted])
        slices = [(n, v) for _, a in found for n, v in a if n.startswith(name + ";range=")]
        out += [v for _, v in slices]
    return out


def key_of(dn):
    """One text for the ways a server writes one DN (letter case, \\2C for \\,)."""
    return dn.lower().replace("\\2c", "\\,")


def escape(value):
    return "".join({"\\": "\\5C", "*": "\\2A", "(": "\\28", ")": "\\29", "\0": "\\00"}.get(c, c) for c in value)


class Directory:
    def __init__(self, link):
        self.link = link  # "member" or "memberOf"
        self.kind, self.name, self.person, self.links = {}, {}, {}, {}
        everyone = ldapsearch("(|(objectClass=user)(objectClass=group))", ["objectClass", "cn", "name", "mail", link])
        for dn, attrs in everyone:
            key = key_of(dn)
            classes = [c.lower() for c in values(attrs, "objectClass")]
            if "group" in classes:
                self.kind[key] = "group"
                self.name[key] = (values(attrs, "cn") or [dn])[0]
                self.links[key] = ranged(dn, attrs, link, "group")
            elif "user" in classes:
                self.kind[key] = "user"
                self.person[key] = (values(attrs, "name") or values(attrs, "cn")) + values(attrs, "mail")

    def reached(self, start, start_links):
        """The entries reached from `start`, in walk order: (key, value as stored, names of the chain)."""
        best = {}

        def follow(links, chain):
            for value in links:
                key = key_of(value)
                if key in chain or key == start:
                    continue
                rank = (len(chain), [self.name[c].encode() for c in chain])
                if key not in best or rank < best[key][0]:
                    best[key] = (rank, list(chain), value)
                # A group at the 32nd level is not expanded.
                if self.kind.get(key) == "group" and len(chain) + 1 < LIMIT:
                    follow(self.links.get(key, []), chain + [key])

        follow(start_links, [])
        order, listed = [], set()

        def walk(links, chain):
            for value in links:
                key = key_of(value)
                if key not in best or best[key][1] != chain or key in listed:
                    continue
                listed.add(key)
                order.append((key, value, [self.name[c] for c in chain]))
                if self.kind.get(key) == "group" and len(chain) + 1 < LIMIT:
                    walk(self.links.get(key, []), chain + [key])

        walk(start_links, [])
        return order


def first_rdn(dn):
    """Up to the first comma that no backslash escapes, as stored."""
    i = 0
    while i < len(dn):
        if dn[i] == "\\":
            i += 1
        elif dn[i] == ",":
            return dn[:i]
        i += 1
    return dn


def display(name):
    parts = name.split(",")
    return parts[1] + " " + parts[0] if len(parts) == 2 else name


def members(prefix, show_email):
    d = Directory("member")
    roles = ldapsearch("(&(objectClass=group)(cn=%s*))" % escape(prefix), ["cn", "member"])
    roles.sort(key=lambda e: ((values(e[1], "cn") or [e[0]])[0].encode(), e[0].encode()))
    if not roles:
        return "No groups found.\n"
    out = ""
    for dn, attrs in roles:
        cn = (values(attrs, "cn") or [dn])[0]
        out += cn.replace(prefix + " ", "") + ": \n"
        for key, value, via in d.reached(key_of(dn), ranged(dn, attrs, "member", "group")):
            if d.kind.get(key) == "group":
                continue
            person = d.person.get(key, [])
            name = display(person[0]) if person else value
            email = person[1] if len(person) == 2 else "No email"
            line = name + (": " + email if show_email else "")
            out += line + (" (via %s)" % " > ".join(via) if via else "") + "\n"
        out += "\n"
    return out


def accounts(email, prefix):
    d = Directory("memberOf")
    found = ldapsearch("(mail=%s)" % escape(email), ["distinguishedName"])
    if not found:
        return "Not a valid email\n"
    dn = values(found[0][1], "distinguishedName")[0]
    person = ldapsearch("(&(objectClass=user)(distinguishedName=%s))" % escape(dn), ["cn", "memberOf"])
    out = (prefix + " accounts under this user: \n") if prefix else "All accounts under this user: \n"
    lines = []
    for pdn, attrs in person:
        for key, value, via in d.reached(key_of(pdn), ranged(pdn, attrs, "memberOf", "user")):
            suffix = " (via %s)" % " > ".join(reversed(via)) if via else ""
            if not prefix:
                lines.append((None, first_rdn(value).replace("CN=", "Account, Role: ", 1) + suffix))
            elif d.kind.get(key) == "group" and d.name[key].lower().startswith(prefix.lower()):
                cn = d.name[key]
                at = cn.find(prefix + " ")
                line = cn[:at] + "Account, Role: " + cn[at + len(prefix) + 1:] if at >= 0 else cn
                lines.append(((cn.encode(), value.encode()), line + suffix))
    if prefix:
        lines.sort(key=lambda item: item[0])
    out += "".join(line + "\n" for _, line in lines)
    if not lines:
        out += "No accounts found with this email and group prefix.\n" if prefix else "No groups found.\n"
    return out


def main():
    if sys.argv[1] == "members":
        sys.stdout.write(members(sys.argv[2], "--email" in sys.argv[3:]))
    else:
        sys.stdout.write(accounts(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else ""))


main()
