#!/usr/bin/env python3
"""Benchmarks tessarow against OpenLDAP's ldapsearch on a large synthetic
directory served by the slapd test fixture, and prints a table of figures.

Each case runs side by side with its anchor (A B A B ...), after one warm-up
pair; medians come with min and max, and a closing summary sets each ratio
against its target. It is not a test: the exit status never depends on the
figures.
"""

import argparse
import base64
import json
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


def load_average():
    """The 1-minute load average: the machine has 2 cores shared with other
    work, so every figure is printed next to the load it was taken under."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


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


def ratio(a, b, index):
    ra, rb = stats(a, index)[0], stats(b, index)[0]
    return ra / rb if rb else float("inf")


def ratio_line(label, a, b, index, target=None):
    r = ratio(a, b, index)
    if target is None:
        return f"  {label:<44} {r:5.2f}×"
    verdict = "met" if r <= target else "MISSED"
    return f"  {label:<44} {r:5.2f}×   (target ≤ {target}×: {verdict})"


class Summary:
    """The closing table: one row per target."""

    def __init__(self):
        self.rows = []

    def add(self, case, metric, tool, anchor, value, target):
        self.rows.append((case, metric, tool, anchor, value, target))

    def print(self):
        log("\nSummary (medians; ratio = tessarow / reference: the anchor, /bin/true, or for P4 the bytes received)")
        log(f"  {'case':<5} {'metric':<30} {'tessarow':>12} {'reference':>12} {'ratio':>7} {'target':>8}  verdict")
        for case, metric, tool, anchor, value, target in self.rows:
            verdict = "met" if value <= target else "MISSED"
            log(f"  {case:<5} {metric:<30} {tool:>12} {anchor:>12} {value:>6.2f}× {'≤ ' + str(target) + '×':>8}  {verdict}")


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


def build(build_dir):
    """Configures and builds the tessarow binary alone (the tests are not
    needed here, and building them on 2 cores takes long)."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "install-deps")], check=True)
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "configure"), "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DTESSAROW_WERROR=ON"], check=True)
    subprocess.run(["cmake", "--build", build_dir, "--target", "tessarow"], check=True)


def startup(build_dir, summary):
    """P3: bench/startup (hyperfine -N), its figures read back for the summary."""
    if not shutil.which("hyperfine"):
        log("  hyperfine is not installed (scripts/install-deps)")
        return
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["bash", os.path.join(ROOT, "bench", "startup"), "--no-build", "--build-dir", build_dir,
                        "--json", report.name], check=False)
        try:
            results = {r["command"]: r for r in json.load(open(report.name))["results"]}
        except (OSError, ValueError, KeyError):
            return
    base = results["true"]["median"]
    for name, label in (("help", "--help wall"), ("complete", "__complete \"\" wall")):
        value = results[name]["median"]
        summary.add("P3", label, f"{value*1e3:.2f} ms", f"{base*1e3:.2f} ms", value / base, 1.5)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--runs", type=int, default=5, help="counted runs per command (after one warm-up)")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--build-dir", default="build")
    p.add_argument("--skip-growth", action="store_true")
    args = p.parse_args()
    if args.runs < 1:
        raise SystemExit("--runs must be at least 1")

    build_dir = os.path.join(ROOT, args.build_dir)
    if not args.no_build:
        build(build_dir)
    tessarow = os.path.join(build_dir, "tessarow")
    if not os.access(tessarow, os.X_OK):
        raise SystemExit(f"no binary at {tessarow} (drop --no-build)")
    work = tempfile.mkdtemp(prefix="tessarow-bench-")
    directories = []
    summary = Summary()
    log(f"load average at start: {load_average():.2f} (2 cores)")
    try:
        ldif = os.path.join(work, "big.ldif")
        log("Generating the benchmark directory ...")
        generate(ldif)
        users, groups, members, size = ldif_summary(ldif)
        log(f"  {users} users, {groups} groups, {members} member values, LDIF {size/1e6:.1f} MB")
        big = Directory(os.path.join(work, "big"), ldif)
        directories.append(big)
        # Both clients get the same address literal: ldapsearch cannot use
        # "localhost" here (its library turns the name into the machine's own
        # host name, which the test certificate does not carry).
        address = "127.0.0.1:" + big.env["SLAPD_PORT"]
        env = big.client_env(server=address)
        cwd = work  # no config.yaml there: settings come from the environment

        log(f"\nP1 all account groups: accounts -a  vs  ldapsearch paged (runs: {args.runs}, load {load_average():.2f})")
        p1_tool = ([tessarow, "accounts", "-a"], env, cwd)
        p1_anchor = (big.ldapsearch("-E", "pr=500/noprompt", "(&(objectClass=group)(cn=AWS SSO*))", "cn", "member"), env, cwd)
        a, b = side_by_side(p1_tool, p1_anchor, args.runs)
        log(row("tessarow accounts -a", a))
        log(row("ldapsearch -E pr=500/noprompt", b))
        log(ratio_line("wall, tessarow / ldapsearch", a, b, 0, 0.9))
        log(ratio_line("client CPU, tessarow / ldapsearch", a, b, 1))
        log(ratio_line("peak RSS, tessarow / ldapsearch", a, b, 2, 1.5))
        summary.add("P1", "wall", f"{stats(a, 0)[0]*1e3:.1f} ms", f"{stats(b, 0)[0]*1e3:.1f} ms", ratio(a, b, 0), 0.9)
        summary.add("P1", "peak RSS", f"{stats(a, 2)[0]/1024:.1f} MiB", f"{stats(b, 2)[0]/1024:.1f} MiB",
                    ratio(a, b, 2), 1.5)

        lookup_file = os.path.join(work, "p2-filters")
        ngroups, nlookups = member_lookup_file(ldif, "999999999999", lookup_file)
        log(f"\nP2 role members: members -a 999999999999 -e  vs  ldapsearch -f "
            f"({ngroups} groups, {nlookups} lookups; runs: {args.runs}, load {load_average():.2f})")
        p2_tool = ([tessarow, "members", "-a", "999999999999", "-e"], env, cwd)
        p2_anchor = (big.ldapsearch("-f", lookup_file, "(%s)", "cn", "member", "name", "mail"), env, cwd)
        a, b = side_by_side(p2_tool, p2_anchor, args.runs)
        log(row("tessarow members -a ... -e", a))
        log(row("ldapsearch -f FILE '(%s)'", b))
        log(ratio_line("wall, tessarow / ldapsearch", a, b, 0, 1.0))
        log(ratio_line("client CPU, tessarow / ldapsearch", a, b, 1, 0.5))
        summary.add("P2", "wall", f"{stats(a, 0)[0]*1e3:.0f} ms", f"{stats(b, 0)[0]*1e3:.0f} ms", ratio(a, b, 0), 1.0)
        summary.add("P2", "client CPU (user+sys)", f"{stats(a, 1)[0]*1e3:.0f} ms", f"{stats(b, 1)[0]*1e3:.0f} ms",
                    ratio(a, b, 1), 0.5)

        log(f"\nP3 a TAB press (hyperfine -N; load {load_average():.2f})")
        startup(build_dir, summary)

        big.stop()
        directories.remove(big)

        if not args.skip_growth:
            log(f"\nP4 growth: accounts -a by number of AWS SSO groups (runs: {args.runs}, load {load_average():.2f})")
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
                direct = d.client_env(server="127.0.0.1:" + d.env["SLAPD_PORT"])
                measure([tessarow, "accounts", "-a"], direct, cwd)  # warm-up
                samples = [measure([tessarow, "accounts", "-a"], direct, cwd) for _ in range(args.runs)]
                wall, _, _ = stats(samples, 0)
                rss, _, _ = stats(samples, 2)
                results.append((count, wall, rss, received))
                d.stop()
                directories.remove(d)
            empty_rss = results[0][2]
            # Growth is linear when the cost of each further group stays the
            # same: the last two columns compare each size with the one before.
            log(f"  {'groups':>7} {'wall ms':>9} {'peak RSS MiB':>13} {'received MiB':>13} "
                f"{'(RSS-empty)/received':>21} {'+ms per 1k groups':>18} {'+KiB per group':>15}")
            worst = 0.0
            previous = None
            for count, wall, rss, received in results:
                share = (rss - empty_rss) * 1024 / received if count and received else None
                if share is not None:
                    worst = max(worst, share)
                per_k = per_group = "-"
                if previous is not None:
                    added = count - previous[0]
                    per_k = f"{(wall - previous[1]) * 1e3 / (added / 1000):.2f}"
                    per_group = f"{(rss - previous[2]) / added:.3f}"
                shown = f"{share:.2f}" if share is not None else "-"
                log(f"  {count:>7} {wall*1000:9.1f} {rss/1024:13.1f} {received/2**20:13.2f} {shown:>21} "
                    f"{per_k:>18} {per_group:>15}")
                previous = (count, wall, rss)
            log("  target: time and RSS grow linearly (steady + columns); (RSS - empty-run RSS) ≤ 2× bytes received")
            top = results[-1]
            summary.add("P4", "(RSS-empty)/received, worst", f"{(top[2]-empty_rss)/1024:.1f} MiB",
                        f"{top[3]/2**20:.1f} MiB", worst, 2.0)
    finally:
        for d in directories:
            d.stop()
        shutil.rmtree(work, ignore_errors=True)
    summary.print()
    log(f"load average at end: {load_average():.2f}")


if __name__ == "__main__":
    main()
