#!/usr/bin/env python3
"""Benchmarks tessarow against OpenLDAP's ldapsearch on a large synthetic
directory served by the slapd test fixture, and prints a table of figures.

Each case runs with its anchor in turn (A B A B ...), after one warm-up
round, under two trust stores (the test CA alone, and the system bundle with
the test CA appended, the same file for both clients) and with the output
going to /dev/null and through a pipe read to its end. Medians come with min
and max and with the median of the runs without a stall; a closing summary
sets each ratio against its target. It is not a test: the exit status never
depends on the figures.

The pieces (Directory, start_benchmark_directory, Command, measure,
alternate, compare, Summary, CountingRelay) are functions and classes of
their own, for other benchmarks to import.
"""

import argparse
import base64
import json
import os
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

# Where a command's standard output goes: /dev/null, or a pipe that this
# process reads to its end (as a pager or a `| grep` would), so that the
# cost of many small writes into a pipe shows.
TO_NULL, TO_PIPE = "/dev/null", "pipe"

# ldapsearch pauses about 200 ms in some rounds on this machine (15-30 % of
# them). A run counts as stalled when its wall time is more than
# max(DEFAULT_STALL_MS, STALL_SHARE × median) above the median of its case:
# the median stays among the ordinary runs while fewer than half stall, half
# the pause is clear of the spread of short runs, and the share keeps the
# ordinary spread of runs that take seconds from counting as stalls.
DEFAULT_STALL_MS = 100
STALL_SHARE = 0.10


def stall_rule(stall_ms):
    return f"a stall: a run more than max({stall_ms:g} ms, {STALL_SHARE:.0%} of the median) slower than its case's median"


class Command:
    """A command line with the environment and directory it runs in."""

    def __init__(self, argv, env, cwd):
        self.argv, self.env, self.cwd = argv, env, cwd


class Run:
    def __init__(self, wall, cpu, rss):
        self.wall, self.cpu, self.rss = wall, cpu, rss  # seconds, seconds, KiB


def measure(command, output=TO_NULL):
    """Runs the command once; returns its wall time, user+system time and
    peak RSS.

    The command runs under GNU time, which reports its peak RSS: a child
    forked straight from this (large) Python process would report Python's
    RSS as its own peak, since the high-water mark survives fork and exec.
    Both sides of a comparison pay the same small wrapper cost. With
    TO_PIPE the wall time runs until the command has exited and its output
    has been read to the end."""
    with tempfile.NamedTemporaryFile() as report, tempfile.TemporaryFile() as err:
        wrapped = ["/usr/bin/time", "-q", "-f", "%M", "-o", report.name, *command.argv]
        stdout = subprocess.PIPE if output == TO_PIPE else subprocess.DEVNULL
        start = time.perf_counter()
        proc = subprocess.Popen(wrapped, env=command.env, cwd=command.cwd, stdout=stdout, stderr=err)
        if output == TO_PIPE:
            while os.read(proc.stdout.fileno(), 1 << 16):
                pass
            proc.stdout.close()
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            err.seek(0)
            raise SystemExit(f"{command.argv[0]} failed ({proc.returncode}): {err.read().decode(errors='replace')}")
        rss = int(open(report.name).read().split()[-1])
    return Run(wall, usage.ru_utime + usage.ru_stime, rss)


class Samples:
    """The runs of one command in one case, and their figures."""

    def __init__(self, runs, stall_ms=DEFAULT_STALL_MS):
        self.runs = runs
        median = statistics.median(r.wall for r in runs)
        limit = median + max(stall_ms / 1000, STALL_SHARE * median)
        self.unstalled = [r for r in runs if r.wall <= limit]

    def values(self, metric, runs=None):
        return [getattr(r, metric) for r in (self.runs if runs is None else runs)]

    def median(self, metric):
        return statistics.median(self.values(metric))

    def median_unstalled(self, metric):
        return statistics.median(self.values(metric, self.unstalled))

    def stalls(self):
        return len(self.runs) - len(self.unstalled)

    def row(self, name):
        wall = self.values("wall")
        return (f"    {name:<32} wall {self.median('wall')*1e3:8.1f} ms, no stall {self.median_unstalled('wall')*1e3:8.1f} ms"
                f" [{min(wall)*1e3:.1f}–{max(wall)*1e3:.1f}], {self.stalls():>2}/{len(self.runs)} stalled"
                f"   cpu {self.median('cpu')*1e3:7.1f} ms   rss {self.median('rss')/1024:5.1f} MiB")


def alternate(a, b, rounds, output=TO_NULL, stall_ms=DEFAULT_STALL_MS):
    """Runs the two commands in turn (A B A B ...) for `rounds` rounds after
    one warm-up round, so that a machine whose speed drifts slows both
    alike; returns their Samples."""
    runs = {"a": [], "b": []}
    for i in range(rounds + 1):
        ra = measure(a, output)
        rb = measure(b, output)
        if i > 0:
            runs["a"].append(ra)
            runs["b"].append(rb)
    return Samples(runs["a"], stall_ms), Samples(runs["b"], stall_ms)


def ratio(a, b, metric, unstalled=False):
    ra = a.median_unstalled(metric) if unstalled else a.median(metric)
    rb = b.median_unstalled(metric) if unstalled else b.median(metric)
    return ra / rb if rb else float("inf")


def ratio_line(label, value, target=None):
    if target is None:
        return f"    {label:<44} {value:5.2f}×"
    return f"    {label:<44} {value:5.2f}×   (target ≤ {target}×: {'met' if value <= target else 'MISSED'})"


def compare(tool, anchor, rounds, output, stall_ms, names, targets):
    """One case: the two commands in turn, their rows and ratio lines.
    `targets` maps "wall", "cpu" and "rss" to the ratio each should stay
    within (None: printed without one). Returns the two Samples."""
    a, b = alternate(tool, anchor, rounds, output, stall_ms)
    log(a.row(names[0]))
    log(b.row(names[1]))
    log(ratio_line("wall, median", ratio(a, b, "wall"), targets.get("wall")))
    log(ratio_line("wall, median of the runs without a stall", ratio(a, b, "wall", True), targets.get("wall")))
    log(ratio_line("client CPU (user+sys)", ratio(a, b, "cpu"), targets.get("cpu")))
    log(ratio_line("peak RSS", ratio(a, b, "rss"), targets.get("rss")))
    return a, b


def with_system_bundle(ca_file, path, system_bundle="/etc/ssl/certs/ca-certificates.crt"):
    """Writes the trust store a real user has, the system bundle, with the
    test CA appended, and returns its path."""
    with open(path, "wb") as out:
        for source in (system_bundle, ca_file):
            with open(source, "rb") as f:
                data = f.read()
            out.write(data if data.endswith(b"\n") else data + b"\n")
    return path


def trusting(env, bundle):
    """The environment with `bundle` as both clients' one trust store."""
    env = dict(env, SSL_CERT_FILE=bundle, LDAPTLS_CACERT=bundle)
    for key in ("SSL_CERT_DIR", "LDAPTLS_CACERTDIR"):
        env.pop(key, None)
    return env


class Summary:
    """The closing table: one row per target."""

    def __init__(self):
        self.rows = []

    def add(self, case, metric, tool, anchor, value, target):
        self.rows.append((case, metric, tool, anchor, value, target))

    def print(self, notes=()):
        log("\nSummary (medians; ratio = tessarow / reference: the anchor, /bin/true, or for P4 the bytes received)")
        for note in notes:
            log(f"  {note}")
        width = max([5] + [len(row[0]) for row in self.rows])
        log(f"  {'case':<{width}} {'metric':<34} {'tessarow':>12} {'reference':>12} {'ratio':>7} {'target':>8}  verdict")
        for case, metric, tool, anchor, value, target in self.rows:
            verdict = "met" if value <= target else "MISSED"
            log(f"  {case:<{width}} {metric:<34} {tool:>12} {anchor:>12} {value:>6.2f}× {'≤ ' + str(target) + '×':>8}  {verdict}")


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


def build_type(build_dir):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "(none)"
    except OSError:
        pass
    return "unknown"


def start_benchmark_directory(work):
    """Generates the benchmark directory (the generator's defaults: 5,000
    AWS SSO groups, one account with many filled roles) and serves it from
    a slapd on loopback. Returns the Directory (stop it) and the LDIF path."""
    ldif = os.path.join(work, "big.ldif")
    log("Generating the benchmark directory ...")
    generate(ldif)
    users, groups, members, size = ldif_summary(ldif)
    log(f"  {users} users, {groups} groups, {members} member values, LDIF {size/1e6:.1f} MB")
    return Directory(os.path.join(work, "big"), ldif), ldif


def startup(build_dir, summary):
    """P3: bench/startup, its figures read back for the summary."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["bash", os.path.join(ROOT, "bench", "startup"), "--no-build", "--build-dir", build_dir,
                        "--json", report.name], check=False)
        try:
            results = json.load(open(report.name))
            base = results["true"]["median_wall"]
            for name, label in (("help", "--help wall"), ("complete", "__complete \"\" wall")):
                summary.add("P3", label, f"{results[name]['median_wall']*1e3:.2f} ms", f"{base*1e3:.2f} ms",
                            results[name]["ratio_wall"], P3_TARGET)
        except (OSError, ValueError, KeyError):
            log("  (no figures from bench/startup)")


# The targets, as ratios of medians taken in the same run.
P1_TARGETS = {"wall": 0.80, "rss": 1.5}
P2_TARGETS = {"wall": 1.0, "cpu": 0.65}
P3_TARGET = 1.25
# The data formats against the text report of the same question.
P1_DATA_TARGETS = {"wall": 1.10}
P6_TEXT_TARGETS = {"wall": 0.25}
P6_LDAPSEARCH_TARGETS = {"wall": 1.0}
# --nested over teams against the direct report of the same people.
P7_TARGETS = {"wall": 1.5}
# The case the P1 and P2 targets are read from: what a real user runs.
TARGET_STORE, TARGET_OUTPUT = "system bundle + test CA", TO_PIPE


def cases(label, tool, anchor, names, targets, stores, args, summary):
    """Runs one comparison under every trust store and output, and adds the
    realistic one's figures to the summary. That one runs first, so a run
    cut short still has the figures the targets are read from."""
    stores = sorted(stores, key=lambda s: s[0] != TARGET_STORE)
    for store, env in stores:
        for output in sorted((TO_NULL, TO_PIPE), key=lambda o: o != TARGET_OUTPUT):
            log(f"  {store}, output to {output} (load {load_average():.2f})")
            a, b = compare(Command(tool, env, args.cwd), Command(anchor, env, args.cwd), args.runs, output,
                           args.stall_ms, names, targets)
            if (store, output) != (TARGET_STORE, TARGET_OUTPUT):
                continue
            for metric, text in (("wall", "wall"), ("cpu", "client CPU (user+sys)"), ("rss", "peak RSS")):
                if metric not in targets:
                    continue
                unit = (lambda v: f"{v/1024:.1f} MiB") if metric == "rss" else (lambda v: f"{v*1e3:.1f} ms")
                summary.add(label, text, unit(a.median(metric)), unit(b.median(metric)), ratio(a, b, metric),
                            targets[metric])
                if metric == "wall":
                    summary.add(label, "wall, runs without a stall", unit(a.median_unstalled("wall")),
                                unit(b.median_unstalled("wall")), ratio(a, b, "wall", True), targets[metric])


def escape_filter_value(value):
    """An RFC 4515 assertion value: \\, *, (, ) and NUL as hex escapes."""
    for c, code in (("\\", "\\5c"), ("*", "\\2a"), ("(", "\\28"), (")", "\\29"), ("\0", "\\00")):
        value = value.replace(c, code)
    return value


def account_holder(ldif):
    """P6's person: the address and DN of the user with mail who holds the
    most AWS SSO groups (first in the file on a tie)."""
    best = (-1, None, None)
    for entry in read_ldif(ldif):
        mail = next((v for k, v in entry if k == "mail"), None)
        dn = next((v for k, v in entry if k == "dn"), None)
        if not mail or not any(k == "objectclass" and v == "user" for k, v in entry):
            continue
        held = sum(1 for k, v in entry if k == "memberof" and v.upper().startswith("CN=AWS SSO "))
        if held > best[0]:
            best = (held, mail, dn)
    return best


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--runs", type=int, default=31, help="counted rounds per case, A B A B ... (after one warm-up)")
    p.add_argument("--stall-ms", type=float, default=DEFAULT_STALL_MS,
                   help="a run this much (or 10%% of the median, if more) slower than its case's median counts as stalled")
    p.add_argument("--growth-runs", type=int, default=5, help="runs per size in P4")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--build-dir", default="build")
    p.add_argument("--skip-growth", action="store_true", help="the same as leaving P4 out of --cases")
    p.add_argument("--cases", default="P1,P1D,P6,P2D,P2,P7,P3,P4",
                   help="which cases to run (default: all, P1,P1D,P6,P2D,P2,P7,P3,P4)")
    args = p.parse_args()
    if args.runs < 1 or args.growth_runs < 1:
        raise SystemExit("--runs and --growth-runs must be at least 1")
    chosen = {c.strip().upper() for c in args.cases.split(",")} - ({"P4"} if args.skip_growth else set())

    build_dir = os.path.join(ROOT, args.build_dir)
    if not args.no_build:
        build(build_dir)
    tessarow = os.path.join(build_dir, "tessarow")
    if not os.access(tessarow, os.X_OK):
        raise SystemExit(f"no binary at {tessarow} (drop --no-build)")
    work = tempfile.mkdtemp(prefix="tessarow-bench-")
    args.cwd = work  # no config.yaml there: settings come from the environment
    directories = []
    summary = Summary()
    log(f"{tessarow} ({build_type(build_dir)} build); load average at start: {load_average():.2f} (2 cores)")
    log(f"{args.runs} rounds per case; {stall_rule(args.stall_ms)}")
    try:
        big, ldif = start_benchmark_directory(work)
        directories.append(big)
        # Both clients get the same address literal: ldapsearch cannot use
        # "localhost" here (its library turns the name into the machine's own
        # host name, which the test certificate does not carry).
        env = big.client_env(server="127.0.0.1:" + big.env["SLAPD_PORT"])
        realistic = with_system_bundle(big.env["SSL_CERT_FILE"], os.path.join(work, "system-and-test-ca.pem"))
        stores = [("test CA only", env), (TARGET_STORE, trusting(env, realistic))]

        if "P1" in chosen:
            log("\nP1 all account groups: accounts -a  vs  ldapsearch paged")
            cases("P1", [tessarow, "accounts", "-a"],
                  big.ldapsearch("-E", "pr=500/noprompt", "(&(objectClass=group)(cn=AWS SSO*))", "cn", "member"),
                  ("tessarow accounts -a", "ldapsearch -E pr=500/noprompt"), P1_TARGETS, stores, args, summary)

        # The data formats: only the realistic trust store, both outputs.
        realistic_store = [s for s in stores if s[0] == TARGET_STORE]
        if "P1D" in chosen:
            for fmt in ("json", "csv"):
                log(f"\nP1 in {fmt}: accounts -a -o {fmt}  vs  accounts -a")
                cases(f"P1 ({fmt} / text)", [tessarow, "accounts", "-a", "-o", fmt],
                      [tessarow, "accounts", "-a"],
                      (f"tessarow accounts -a -o {fmt}", "tessarow accounts -a"), P1_DATA_TARGETS,
                      realistic_store, args, summary)

        if "P6" in chosen:
            held, mail, dn = account_holder(ldif)
            log(f"\nP6 one person's account groups: accounts -e ADDRESS -a -o json  vs  the text report  vs  "
                f"ldapsearch of the one search ({mail}, {held} AWS SSO groups)")
            one_search = "(&(objectClass=group)(cn=AWS SSO*)(member=%s))" % escape_filter_value(dn)
            data = [tessarow, "accounts", "-e", mail, "-a", "-o", "json"]
            cases("P6 (json / text)", data, [tessarow, "accounts", "-e", mail, "-a"],
                  ("tessarow accounts -e ... -a -o json", "tessarow accounts -e ... -a"), P6_TEXT_TARGETS,
                  realistic_store, args, summary)
            cases("P6 (json / ldapsearch)", data, big.ldapsearch("-E", "pr=500/noprompt", one_search, "cn"),
                  ("tessarow accounts -e ... -a -o json", "ldapsearch -E pr=500/noprompt (one search)"),
                  P6_LDAPSEARCH_TARGETS, realistic_store, args, summary)

        if "P2D" in chosen:
            log("\nP2 in json: members -a 999999999999 -e -o json  vs  the text report")
            cases("P2 (json / text)", [tessarow, "members", "-a", "999999999999", "-e", "-o", "json"],
                  [tessarow, "members", "-a", "999999999999", "-e"],
                  ("tessarow members -a ... -e -o json", "tessarow members -a ... -e"), {"wall": 1.0},
                  realistic_store, args, summary)

        if "P2" in chosen:
            lookup_file = os.path.join(work, "p2-filters")
            ngroups, nlookups = member_lookup_file(ldif, "999999999999", lookup_file)
            log(f"\nP2 role members: members -a 999999999999 -e  vs  ldapsearch -f, one request at a time "
                f"({ngroups} groups, {nlookups} lookups)")
            cases("P2", [tessarow, "members", "-a", "999999999999", "-e"],
                  big.ldapsearch("-f", lookup_file, "(%s)", "cn", "member", "name", "mail"),
                  ("tessarow members -a ... -e", "ldapsearch -f FILE '(%s)'"), P2_TARGETS, stores, args, summary)

        if "P7" in chosen:
            # The same 10,000 people, every one moved one (even roles) or two
            # (odd roles) levels down into team groups.
            teams_ldif = os.path.join(work, "teams.ldif")
            subprocess.run([sys.executable, os.path.join(FIXTURE, "generate-directory"), "--big-teams",
                            "-o", teams_ldif], check=True)
            teams = Directory(os.path.join(work, "teams"), teams_ldif)
            directories.append(teams)
            users, groups, members, _ = ldif_summary(teams_ldif)
            # Each directory has a test CA of its own.
            teams_bundle = with_system_bundle(teams.env["SSL_CERT_FILE"], os.path.join(work, "system-and-teams-ca.pem"))
            teams_env = trusting(teams.client_env(server="127.0.0.1:" + teams.env["SLAPD_PORT"]), teams_bundle)
            flat_env = realistic_store[0][1] if realistic_store else stores[-1][1]
            log(f"\nP7 nested teams: members -a 999999999999 -e --nested over the teams ({groups} groups, "
                f"{members} member values)  vs  members -a 999999999999 -e over the flat directory")
            a, b = compare(Command([tessarow, "members", "-a", "999999999999", "-e", "--nested"], teams_env, args.cwd),
                           Command([tessarow, "members", "-a", "999999999999", "-e"], flat_env, args.cwd),
                           args.runs, TARGET_OUTPUT, args.stall_ms,
                           ("tessarow members -a ... -e --nested (teams)", "tessarow members -a ... -e (flat)"),
                           P7_TARGETS)
            summary.add("P7 (nested / direct)", "wall", f"{a.median('wall')*1e3:.1f} ms",
                        f"{b.median('wall')*1e3:.1f} ms", ratio(a, b, "wall"), P7_TARGETS["wall"])
            teams.stop()
            directories.remove(teams)

        if "P3" in chosen:
            log(f"\nP3 a TAB press (bench/startup; load {load_average():.2f})")
            startup(build_dir, summary)

        big.stop()
        directories.remove(big)

        if "P4" in chosen:
            growth(tessarow, work, directories, args.growth_runs, summary)
    finally:
        for d in directories:
            d.stop()
        shutil.rmtree(work, ignore_errors=True)
    notes = []
    if chosen & {"P1", "P1D", "P6", "P2D", "P2", "P7"}:
        notes = [f"P1, P2, P6: {TARGET_STORE}, output through a pipe read to its end; {args.runs} rounds",
                 stall_rule(args.stall_ms)]
    summary.print(notes)
    log(f"load average at end: {load_average():.2f}")


def growth(tessarow, work, directories, runs, summary):
    """P4: accounts -a over directories of growing size, with the bytes the
    client receives counted by a relay."""
    log(f"\nP4 growth: accounts -a by number of AWS SSO groups (runs: {runs}, load {load_average():.2f})")
    results = []
    for count in (0, 1000, 5000, 20000):
        path = os.path.join(work, f"growth-{count}.ldif")
        generate(path, users=5000, aws_groups=count, aws_accounts=max(1, count // 5),
                 divvy_groups=5, other_groups=100, big_account="")
        d = Directory(os.path.join(work, f"growth-{count}"), path)
        directories.append(d)
        relay = CountingRelay(int(d.env["SLAPD_PORT"]))
        command = Command([tessarow, "accounts", "-a"], d.client_env(server=f"127.0.0.1:{relay.port}"), work)
        measure(command)
        received = relay.take()
        command.env = d.client_env(server="127.0.0.1:" + d.env["SLAPD_PORT"])
        measure(command)  # warm-up
        samples = Samples([measure(command) for _ in range(runs)])
        results.append((count, samples.median("wall"), samples.median("rss"), received))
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


if __name__ == "__main__":
    main()
