#!/usr/bin/env python3
"""Benchmarks tessarow against OpenLDAP's ldapsearch on a large synthetic
directory served by the slapd test fixture, and prints a table of figures.

Each case runs side by side with its anchor (A B A B ...), after one warm-up
pair; medians come with min and max. Figures are printed, never judged: this
is not a test.
"""

import argparse
import base64
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE = os.path.join(ROOT, "tests", "fixtures", "slapd")
BASE = "DC=keldor,DC=example"


def log(text):
    print(text, flush=True)


# --- the directory ----------------------------------------------------------

def generate(path, **params):
    args = [sys.executable, os.path.join(FIXTURE, "generate-directory"), "-o", path]
    for key, value in params.items():
        args += ["--" + key.replace("_", "-"), str(value)]
    subprocess.run(args, check=True)


def read_ldif(path):
    """Yields entries as lists of (attribute, value) pairs, values decoded."""
    entry, last = [], None
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    unfolded = []
    for line in lines:
        if line.startswith(b" ") and unfolded:
            unfolded[-1] += line[1:]
        else:
            unfolded.append(line)
    for line in unfolded:
        if not line.strip():
            if entry:
                yield entry
            entry = []
            continue
        if line.startswith(b"#"):
            continue
        name, _, rest = line.partition(b":")
        if rest.startswith(b":"):
            value = base64.b64decode(rest[1:].strip())
        else:
            value = rest[1:] if rest.startswith(b" ") else rest
        entry.append((name.decode().lower(), value.decode("utf-8", "surrogateescape")))
    if entry:
        yield entry


def ldif_summary(path):
    users = groups = members = 0
    for entry in read_ldif(path):
        classes = {v.lower() for k, v in entry if k == "objectclass"}
        if "user" in classes:
            users += 1
        if "group" in classes:
            groups += 1
            members += sum(1 for k, _ in entry if k == "member")
    return users, groups, members, os.path.getsize(path)


class Directory:
    """One slapd of the fixture, started on loopback and stopped by PID."""

    def __init__(self, state_dir, ldif):
        self.state_dir = state_dir
        subprocess.run(["bash", os.path.join(FIXTURE, "start"), state_dir, "--quiet", ldif],
                       check=True, stdout=subprocess.DEVNULL)
        self.env = {}
        with open(os.path.join(state_dir, "env")) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                self.env[key] = value.strip("'")

    def stop(self):
        subprocess.run(["bash", os.path.join(FIXTURE, "stop"), self.state_dir], check=False)

    def client_env(self, server=None):
        env = dict(os.environ)
        for key in ("LDAPUSER", "LDAPPASS", "LDAPSERV", "SSL_CERT_FILE"):
            env[key] = self.env[key]
        if server:
            env["LDAPSERV"] = server
        env["LDAPTLS_CACERT"] = self.env["SSL_CERT_FILE"]
        env.pop("LDAPTLS_REQCERT", None)
        return env

    def ldapsearch(self, *args):
        port = self.env["SLAPD_PORT"]
        return ["ldapsearch", "-ZZ", "-x", "-LLL", "-H", f"ldap://127.0.0.1:{port}",
                "-D", self.env["LDAPUSER"], "-w", self.env["LDAPPASS"], "-b", BASE, *args]


# --- measuring ---------------------------------------------------------------

def measure(argv, env, cwd):
    """Runs argv once; returns wall seconds, user+sys seconds, peak RSS (KiB).

    The command runs under GNU time, which reports its peak RSS: a child
    forked straight from this (large) Python process would report Python's
    RSS as its own peak, since the high-water mark survives fork and exec.
    Both sides of a comparison pay the same small wrapper cost."""
    with tempfile.NamedTemporaryFile() as report, tempfile.TemporaryFile() as err:
        wrapped = ["/usr/bin/time", "-q", "-f", "%M", "-o", report.name, *argv]
        start = time.perf_counter()
        proc = subprocess.Popen(wrapped, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            err.seek(0)
            raise SystemExit(f"{argv[0]} failed ({proc.returncode}): {err.read().decode(errors='replace')}")
        rss = int(open(report.name).read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, rss


def side_by_side(a, b, runs):
    """Alternates the two commands; returns their samples (warm-up dropped)."""
    samples = {"a": [], "b": []}
    for i in range(runs + 1):
        ra = measure(*a)
        rb = measure(*b)
        if i > 0:
            samples["a"].append(ra)
            samples["b"].append(rb)
    return samples["a"], samples["b"]


def stats(samples, index):
    values = [s[index] for s in samples]
    return statistics.median(values), min(values), max(values)


def row(name, samples):
    wall = stats(samples, 0)
    cpu = stats(samples, 1)
    rss = stats(samples, 2)
    return (f"  {name:<34} wall {wall[0]*1000:8.1f} ms [{wall[1]*1000:.1f}–{wall[2]*1000:.1f}]"
            f"   cpu {cpu[0]*1000:8.1f} ms [{cpu[1]*1000:.1f}–{cpu[2]*1000:.1f}]"
            f"   rss {rss[0]/1024:6.1f} MiB [{rss[1]/1024:.1f}–{rss[2]/1024:.1f}]")


def ratio_line(label, a, b, index, target):
    ra, rb = stats(a, index)[0], stats(b, index)[0]
    r = ra / rb if rb else float("inf")
    verdict = "met" if r <= target else "MISSED"
    return f"  {label:<44} {r:5.2f}×   (target ≤ {target}×: {verdict})"


# --- a byte-counting relay, for what the client receives ---------------------

class CountingRelay:
    """Forwards one TCP connection at a time to the server and counts the bytes
    that flow back to the client."""

    def __init__(self, port):
        self.target = ("127.0.0.1", port)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.received = 0
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _pump(self, src, dst, count):
        while True:
            try:
                data = src.recv(65536)
            except OSError:
                data = b""
            if not data:
                break
            if count:
                with self.lock:
                    self.received += len(data)
            try:
                dst.sendall(data)
            except OSError:
                break
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _serve(self):
        while True:
            client, _ = self.listener.accept()
            server = socket.create_connection(self.target)
            threading.Thread(target=self._pump, args=(client, server, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, True), daemon=True).start()

    def take(self):
        time.sleep(0.2)
        with self.lock:
            value, self.received = self.received, 0
        return value


# --- the cases -----------------------------------------------------------------

def member_lookup_file(ldif, account, path):
    """The filter lines ldapsearch -f needs to do P2's wire work: the group
    search, then one lookup per member value in the order of the groups'
    member values (groups in byte order of cn, as tessarow visits them)."""
    prefix = f"AWS SSO {account} "
    groups = []
    for entry in read_ldif(ldif):
        cns = [v for k, v in entry if k == "cn"]
        if cns and cns[0].startswith(prefix) and any(k == "objectclass" and v.lower() == "group" for k, v in entry):
            groups.append((cns[0], [v for k, v in entry if k == "member"]))
    groups.sort()

    def escape(value):
        out = []
        for ch in value:
            out.append({"\\": r"\5c", "*": r"\2a", "(": r"\28", ")": r"\29", "\0": r"\00"}.get(ch, ch))
        return "".join(out)

    lookups = 0
    with open(path, "w") as f:
        f.write(f"&(objectClass=group)(cn={escape(prefix)}*)\n")
        for _, members in groups:
            for dn in members:
                f.write(f"&(objectClass=user)(distinguishedName={escape(dn)})\n")
                lookups += 1
    return len(groups), lookups


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--runs", type=int, default=5, help="counted runs per command (after one warm-up)")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--build-dir", default="build")
    p.add_argument("--skip-growth", action="store_true")
    args = p.parse_args()

    if not args.no_build:
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "build"), args.build_dir], check=True)
    build_dir = os.path.join(ROOT, args.build_dir)
    tessarow = os.path.join(build_dir, "tessarow")
    work = tempfile.mkdtemp(prefix="tessarow-bench-")
    directories = []
    try:
        ldif = os.path.join(work, "big.ldif")
        log("Generating the benchmark directory ...")
        generate(ldif)
        users, groups, members, size = ldif_summary(ldif)
        log(f"  {users} users, {groups} groups, {members} member values, LDIF {size/1e6:.1f} MB")
        big = Directory(os.path.join(work, "big"), ldif)
        directories.append(big)
        env = big.client_env()
        cwd = work  # no config.yaml there: settings come from the environment

        log(f"\nP1 all account groups: accounts -a  vs  ldapsearch paged (runs: {args.runs})")
        p1_tool = ([tessarow, "accounts", "-a"], env, cwd)
        p1_anchor = (big.ldapsearch("-E", "pr=500/noprompt", "(&(objectClass=group)(cn=AWS SSO*))", "cn", "member"), env, cwd)
        a, b = side_by_side(p1_tool, p1_anchor, args.runs)
        log(row("tessarow accounts -a", a))
        log(row("ldapsearch -E pr=500/noprompt", b))
        log(ratio_line("wall, tessarow / ldapsearch", a, b, 0, 0.9))
        log(ratio_line("peak RSS, tessarow / ldapsearch", a, b, 2, 1.5))

        lookup_file = os.path.join(work, "p2-filters")
        ngroups, nlookups = member_lookup_file(ldif, "999999999999", lookup_file)
        log(f"\nP2 role members: members -a 999999999999 -e  vs  ldapsearch -f "
            f"({ngroups} groups, {nlookups} lookups; runs: {args.runs})")
        p2_tool = ([tessarow, "members", "-a", "999999999999", "-e"], env, cwd)
        p2_anchor = (big.ldapsearch("-f", lookup_file, "(%s)", "cn", "member", "name", "mail"), env, cwd)
        a, b = side_by_side(p2_tool, p2_anchor, args.runs)
        log(row("tessarow members -a ... -e", a))
        log(row("ldapsearch -f FILE '(%s)'", b))
        log(ratio_line("wall, tessarow / ldapsearch", a, b, 0, 1.0))
        log(ratio_line("client CPU, tessarow / ldapsearch", a, b, 1, 0.5))

        log("\nP3 a TAB press (hyperfine -N)")
        if shutil.which("hyperfine"):
            subprocess.run(["bash", os.path.join(ROOT, "bench", "startup"), "--no-build", "--build-dir", build_dir], check=False)
        else:
            log("  hyperfine is not installed (scripts/install-deps)")

        big.stop()
        directories.remove(big)

        if not args.skip_growth:
            log("\nP4 growth: accounts -a by number of AWS SSO groups")
            results = []
            for count in (0, 1000, 5000, 20000):
                path = os.path.join(work, f"growth-{count}.ldif")
                generate(path, users=5000, aws_groups=count, aws_accounts=max(1, count // 5),
                         divvy_groups=5, other_groups=100, big_account="")
                d = Directory(os.path.join(work, f"growth-{count}"), path)
                directories.append(d)
                relay = CountingRelay(int(d.env["SLAPD_PORT"]))
                relay_env = d.client_env(server=f"127.0.0.1:{relay.port}")
                measure([tessarow, "accounts", "-a"], relay_env, cwd)
                received = relay.take()
                samples = [measure([tessarow, "accounts", "-a"], d.client_env(), cwd) for _ in range(args.runs)]
                wall, _, _ = stats(samples, 0)
                rss, _, _ = stats(samples, 2)
                results.append((count, wall, rss, received))
                d.stop()
                directories.remove(d)
            empty_rss = results[0][2]
            log(f"  {'groups':>7} {'wall ms':>9} {'peak RSS MiB':>13} {'received MiB':>13} {'(RSS-empty)/received':>21}")
            for count, wall, rss, received in results:
                extra = (rss - empty_rss) * 1024
                ratio = f"{extra / received:.2f}" if count and received else "-"
                log(f"  {count:>7} {wall*1000:9.1f} {rss/1024:13.1f} {received/2**20:13.2f} {ratio:>21}")
            log("  target: time and RSS grow linearly; (RSS - empty-run RSS) ≤ 2× bytes received")
    finally:
        for d in directories:
            d.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
