#!/usr/bin/env python3
"""P5: a membership report over a slow link. A relay on 127.0.0.1 holds every
chunk of bytes for a fixed delay in each direction (5 ms: a 10 ms round trip,
an office-to-datacentre or VPN path) between the client and the slapd test
fixture. Through it, `members -a 999999999999 -e` runs side by side with
ldapsearch -f doing the same searches one after another, then with ldapwindow
8, 32 and 128, whose output must be the default run's byte for byte.

The default run waits one round trip per member, so on the full benchmark
directory (10,000 look-ups) each run takes over 100 s; by default the big
account has fewer roles (--big-roles). It is not a test: the exit status
never depends on the figures.
"""

import argparse
import contextlib
import copy
import hashlib
import os
import selectors
import shutil
import socket
import sys
import tempfile
import threading
import time
from collections import deque

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as bench  # noqa: E402  (bench/run.py: the directory, the measuring, the table rows)

WINDOWS = (8, 32, 128)


class DelayRelay:
    """Forwards TCP connections to the server, each chunk delivered `delay`
    seconds after it was read, in order, in both directions: a link with that
    latency and no bandwidth limit. Loopback only. One thread serves every
    connection (a thread per direction spent more CPU on wake-ups than the
    client and the server together); it is a daemon and ends after
    `lifetime` seconds, or at close(), so the relay stops with the benchmark
    whatever happens."""

    def __init__(self, port, delay, lifetime):
        self.target = ("127.0.0.1", port)
        self.delay = delay
        self.deadline = time.monotonic() + lifetime
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.setblocking(False)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ, None)
        # Per source socket: its peer and the chunks on their way to it, as
        # (due time, bytes or None for the end).
        self.peer = {}
        self.pending = {}
        self.ended = set()
        threading.Thread(target=self._serve, daemon=True).start()

    def close(self):
        self.closed = True

    def _accept(self):
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        server = socket.create_connection(self.target)
        for s in (client, server):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.setblocking(False)
            self.selector.register(s, selectors.EVENT_READ, None)
        self.peer[client], self.peer[server] = server, client
        self.pending[client], self.pending[server] = deque(), deque()

    def _read(self, src):
        try:
            data = src.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        self.pending[src].append((time.monotonic() + self.delay, data or None))
        if not data:
            self.selector.unregister(src)

    def _drop(self, a):
        b = self.peer.pop(a, None)
        for s in (a, b):
            if s is None:
                continue
            self.peer.pop(s, None)
            self.pending.pop(s, None)
            self.ended.discard(s)
            with contextlib.suppress(KeyError, ValueError):
                self.selector.unregister(s)
            s.close()

    def _deliver(self, now):
        """Sends what is due; the time the next chunk falls due, if any."""
        soonest = None
        for src in list(self.pending):
            queue = self.pending.get(src)
            while queue and queue[0][0] <= now:
                _, data = queue.popleft()
                if data is None:
                    # The source has ended: the end reaches the peer, and the
                    # pair is done once both ends have passed.
                    with contextlib.suppress(OSError):
                        self.peer[src].shutdown(socket.SHUT_WR)
                    self.ended.add(src)
                    if self.peer[src] in self.ended:
                        self._drop(src)
                        queue = None
                    continue
                try:
                    self.peer[src].setblocking(True)
                    self.peer[src].sendall(data)
                    self.peer[src].setblocking(False)
                except OSError:
                    self._drop(src)
                    queue = None
            if queue:
                soonest = queue[0][0] if soonest is None else min(soonest, queue[0][0])
        return soonest

    def _serve(self):
        while not self.closed and time.monotonic() < self.deadline:
            soonest = self._deliver(time.monotonic())
            timeout = 0.5 if soonest is None else max(0.0, soonest - time.monotonic())
            for key, _ in self.selector.select(timeout):
                if key.fileobj is self.listener:
                    self._accept()
                elif key.fileobj in self.pending:
                    self._read(key.fileobj)
        for s in list(self.peer):
            self._drop(s)
        self.listener.close()


def to_file(argv, path):
    """argv with its standard output going to `path` (the shell execs it, so
    the figures are the command's own)."""
    return ["sh", "-c", 'exec "$0" "$@" > "' + path + '"', *argv]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--runs", type=int, default=1, help="counted runs per command (after one warm-up)")
    p.add_argument("--no-build", action="store_true")
    p.add_argument("--build-dir", default="build")
    p.add_argument("--delay-ms", type=float, default=5.0, help="delay each way")
    p.add_argument("--big-roles", type=int, default=10,
                   help="roles of the big account, 200 members each (the benchmark directory has 50)")
    p.add_argument("--nested", action="store_true",
                   help="also members --nested over the same people moved into team groups (ldapwindow 32)")
    args = p.parse_args()
    if args.runs < 1:
        raise SystemExit("--runs must be at least 1")

    build_dir = os.path.join(bench.ROOT, args.build_dir)
    if not args.no_build:
        bench.build(build_dir)
    tessarow = os.path.join(build_dir, "tessarow")
    if not os.access(tessarow, os.X_OK):
        raise SystemExit(f"no binary at {tessarow} (drop --no-build)")
    work = tempfile.mkdtemp(prefix="tessarow-slow-link-")
    directory = None
    bench.log(f"load average at start: {bench.load_average():.2f} (2 cores)")
    try:
        ldif = os.path.join(work, "big.ldif")
        bench.log("Generating the benchmark directory ...")
        bench.generate(ldif, big_roles=args.big_roles)
        users, groups, members, size = bench.ldif_summary(ldif)
        bench.log(f"  {users} users, {groups} groups, {members} member values, LDIF {size/1e6:.1f} MB")
        directory = bench.Directory(os.path.join(work, "big"), ldif)
        relay = DelayRelay(int(directory.env["SLAPD_PORT"]), args.delay_ms / 1000, lifetime=6 * 3600)
        env = directory.client_env(server=f"127.0.0.1:{relay.port}")
        relayed = copy.copy(directory)
        relayed.env = dict(directory.env, SLAPD_PORT=str(relay.port))
        cwd = work  # no config.yaml there: settings come from the environment

        lookup_file = os.path.join(work, "filters")
        ngroups, nlookups = bench.member_lookup_file(ldif, "999999999999", lookup_file)
        bench.log(f"\nP5 slow link ({args.delay_ms:g} ms each way): members -a 999999999999 -e  vs  ldapsearch -f "
                  f"({ngroups} groups, {nlookups} look-ups; runs: {args.runs}, load {bench.load_average():.2f})")
        report = [tessarow, "members", "-a", "999999999999", "-e"]
        outputs = {}
        default_out = os.path.join(work, "out-1")
        anchor = bench.Command(relayed.ldapsearch("-f", lookup_file, "(%s)", "cn", "member", "name", "mail"), env, cwd)
        tool, ldapsearch = bench.alternate(bench.Command(to_file(report, default_out), env, cwd), anchor, args.runs)
        outputs[1] = digest(default_out)
        bench.log(tool.row("tessarow (ldapwindow unset)"))
        bench.log(ldapsearch.row("ldapsearch -f FILE '(%s)'"))

        windowed = {}
        for window in WINDOWS:
            out = os.path.join(work, f"out-{window}")
            wenv = dict(env, LDAPWINDOW=str(window))
            command = bench.Command(to_file(report, out), wenv, cwd)
            bench.measure(command)  # warm-up
            samples = bench.Samples([bench.measure(command) for _ in range(args.runs)])
            outputs[window] = digest(out)
            windowed[window] = samples
            bench.log(samples.row(f"tessarow ldapwindow {window}"))

        base = tool.median("wall")
        anchor_wall = ldapsearch.median("wall")
        bench.log(f"\n  {'run':<28} {'wall s':>8} {'/ ldapsearch':>13} {'/ default':>10} {'output':>18}  target")
        bench.log(f"  {'ldapsearch -f':<28} {anchor_wall:8.2f} {1:13.2f} {anchor_wall / base:10.3f} {'-':>18}")
        verdict = "met" if base / anchor_wall <= 1.1 else "MISSED"
        bench.log(f"  {'tessarow, window unset':<28} {base:8.2f} {base / anchor_wall:13.2f} {1:10.3f} "
                  f"{outputs[1]:>18}  ≤ 1.1× ldapsearch: {verdict}")
        for window in WINDOWS:
            wall = windowed[window].median("wall")
            same = "same" if outputs[window] == outputs[1] else "DIFFERENT"
            target = ""
            if window == 32:
                met = wall / base <= 0.05 and same == "same"
                target = f"≤ 0.05× default, same output: {'met' if met else 'MISSED'}"
            bench.log(f"  {'tessarow, ldapwindow ' + str(window):<28} {wall:8.2f} {wall / anchor_wall:13.2f} "
                      f"{wall / base:10.3f} {same + ' ' + outputs[window][:8]:>18}  {target}")
        relay.close()

        if args.nested:
            # The same people moved one or two levels down into team groups,
            # through a relay of its own: --nested with ldapwindow 32 against
            # the direct report with ldapwindow 32 above.
            teams_ldif = os.path.join(work, "teams.ldif")
            bench.subprocess.run([sys.executable, os.path.join(bench.FIXTURE, "generate-directory"), "--big-teams",
                                  "--big-roles", str(args.big_roles), "-o", teams_ldif], check=True)
            teams = bench.Directory(os.path.join(work, "teams"), teams_ldif)
            try:
                teams_relay = DelayRelay(int(teams.env["SLAPD_PORT"]), args.delay_ms / 1000, lifetime=6 * 3600)
                tenv = dict(teams.client_env(server=f"127.0.0.1:{teams_relay.port}"), LDAPWINDOW="32")
                command = bench.Command(to_file(report + ["--nested"], os.path.join(work, "out-nested")), tenv, cwd)
                bench.measure(command)  # warm-up
                nested = bench.Samples([bench.measure(command) for _ in range(args.runs)])
                bench.log(nested.row("tessarow --nested ldapwindow 32"))
                wall, direct = nested.median("wall"), windowed[32].median("wall")
                verdict = "met" if wall / direct <= 2.0 else "MISSED"
                bench.log(f"  --nested (teams) {wall:.2f} s against the direct report {direct:.2f} s, both with "
                          f"ldapwindow 32: {wall / direct:.2f}×  (target ≤ 2×: {verdict})")
                teams_relay.close()
            finally:
                teams.stop()
    finally:
        if directory is not None:
            directory.stop()
        shutil.rmtree(work, ignore_errors=True)
    bench.log(f"load average at end: {bench.load_average():.2f}")


if __name__ == "__main__":
    main()
