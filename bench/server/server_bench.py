"""Drives bench/server/run: for each number of games, the server and then the relay, each
started afresh, under the same load from tumbrix_server_load; prints each side's figures and
the three closing lines. Every wait is bounded; all traffic is on 127.0.0.1."""
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

BUCKET_MICROS = 10
P99_LIMIT_MS = 50.0
WARM_UP_SECONDS = 6
# Descriptors a process keeps beside its connections.
SPARE_DESCRIPTORS = 100
# Games one load-making process carries (two connections each, within its open files).
GAMES_A_LOAD_PROCESS = 2500
LONGEST_START_SECONDS = 30
TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_kb(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_KB


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def start_side(kind, server, relay, games, scratch, index, interval):
    if kind == "server":
        secret = os.path.join(scratch, "secret")
        with open(secret, "w") as out:
            out.write("a secret of the bench's own, long enough\n")
        os.chmod(secret, 0o600)
        os.makedirs(os.path.join(scratch, "web"), exist_ok=True)
        command = [server, "--port=0", f"--web-folder={scratch}/web", f"--secret-file={secret}",
                   f"--max-rooms={games + 10}", f"--max-connections={2 * games + 20}",
                   f"--rooms-per-address={games + 10}", f"--room-prefix={index:x}",
                   # Faster games than the players' own pace are the bench's, not a flood.
                   f"--messages-per-second={max(10.0, 4 / interval)}"]
        pattern = re.compile(r"http://127\.0\.0\.1:(\d+)/")
    else:
        command = ["node", relay, "0"]
        pattern = re.compile(r"relay listening on (\d+)")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    deadline = time.monotonic() + LONGEST_START_SECONDS
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        match = pattern.search(line or "")
        if match:
            return process, int(match.group(1))
        if process.poll() is not None:
            break
    process.kill()
    raise RuntimeError(f"the {kind} did not start")


def percentile(buckets, total, fraction):
    if total == 0:
        return float("nan")
    wanted = fraction * total
    seen = 0
    for bucket in sorted(buckets):
        seen += buckets[bucket]
        if seen >= wanted:
            return (bucket + 0.5) * BUCKET_MICROS / 1000
    return float("nan")


def measure(kind, programs, games, seconds, sides, interval=2.0):
    """One run: `sides` processes of the kind (each room on the one its code names), the load
    maker against them, the figures added up."""
    server, load, relay = programs
    with tempfile.TemporaryDirectory() as scratch:
        started = []
        try:
            for index in range(sides):
                started.append(start_side(kind, server, relay, -(-games // sides), scratch, index,
                                          interval))
            time.sleep(0.5)
            pids = [side.pid for side, _ in started]
            idle_kb = sum(rss_kb(pid) for pid in pids)
            processes = max(2, -(-games // GAMES_A_LOAD_PROCESS))
            out = os.path.join(scratch, "figures")
            ports = ",".join(str(port) for _, port in started)
            maker = subprocess.Popen(
                [load, f"--kind={kind}", f"--ports={ports}", f"--games={games}",
                 f"--processes={processes}", f"--out={out}", f"--warm-up={WARM_UP_SECONDS}",
                 f"--seconds={seconds}", f"--interval={interval}"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            for _ in range(processes):
                if not maker.stdout.readline().startswith("ready"):
                    break
            maker.stdin.write("g" * processes)
            maker.stdin.flush()
            time.sleep(WARM_UP_SECONDS)
            cpu_before = [cpu_seconds(pid) for pid in pids]
            time.sleep(seconds)
            cpus = [(cpu_seconds(pid) - before) / seconds for pid, before in zip(pids, cpu_before)]
            held_kb = sum(rss_kb(pid) for pid in pids)
            side_threads = sum(threads(pid) for pid in pids)
            maker.wait(timeout=seconds + 60)
        finally:
            for side, _ in started:
                side.terminate()
            for side, _ in started:
                try:
                    side.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    side.kill()
        figures = {"games": 0, "sent": 0, "answered": 0, "refused": 0, "cpu": 0.0, "window": 0.0}
        busiest = 0.0
        buckets = {}
        for k in range(processes):
            with open(f"{out}.{k}") as result:
                head, tail = result.read().splitlines()[:2]
            share = dict(pair.split("=") for pair in head.split()[1:])
            for key in figures:
                figures[key] += float(share[key])
            busiest = max(busiest, float(share["cpu"]) / float(share["window"]))
            for pair in tail.split()[1:]:
                bucket, count = pair.split(":")
                buckets[int(bucket)] = buckets.get(int(bucket), 0) + int(count)
        answered = int(figures["answered"])
        return {
            "games": int(figures["games"]), "asked": games, "sides": sides,
            "median": percentile(buckets, answered, 0.5),
            "p99": percentile(buckets, answered, 0.99),
            "cpu": sum(cpus) * 100, "busiest_side": max(cpus) * 100, "threads": side_threads,
            "kb_a_game": (held_kb - idle_kb) / max(1, int(figures["games"])),
            "refused": int(figures["refused"]) + (games - int(figures["games"])),
            "lost": int(figures["sent"]) - answered, "sent": int(figures["sent"]),
            "load_busy": 100 * figures["cpu"] / (figures["window"] or 1),
            "load_busiest": 100 * busiest, "load_processes": processes,
        }


def held(result):
    return (result is not None and result["games"] == result["asked"] and result["lost"] == 0
            and result["refused"] == 0 and result["p99"] < P99_LIMIT_MS)


def main():
    server, load, relay, levels, seconds, speeds = sys.argv[1:7]
    levels = [int(level) for level in levels.split(",")]
    speeds = [float(interval) for interval in speeds.split(",") if interval]
    seconds = float(seconds)
    files = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    fit = (files - SPARE_DESCRIPTORS) // 2 // 100 * 100
    print(f"open files a process: {files} (its hard limit here), so at most {fit} games a "
          "process; beyond, each side runs as several processes, each room on the one its "
          "code names (as nginx routes them)")
    if fit not in levels and any(level > fit for level in levels):
        levels = sorted(set([level for level in levels if level < fit] + [fit]
                            + [level for level in levels if level > fit]))
    results = {"server": {}, "relay": {}}
    print(f"{'games':>7} {'side':<10} {'median ms':>9} {'p99 ms':>8} {'CPU %':>6} "
          f"{'busiest %':>9} {'threads':>7} {'KB/game':>8} {'refused':>7} {'lost':>6} "
          f"{'moves':>7}  load maker busy %")
    for level in levels:
        sides = -(-level // fit)
        for kind in ("server", "relay"):
            name = kind if sides == 1 else f"{kind} x{sides}"
            try:
                result = measure(kind, (server, load, relay), level, seconds, sides)
            except (RuntimeError, OSError, subprocess.TimeoutExpired, ValueError) as error:
                print(f"{level:>7} {name:<10} failed: {error}")
                results[kind][level] = None
                continue
            results[kind][level] = result
            print(f"{level:>7} {name:<10} {result['median']:>9.2f} {result['p99']:>8.2f} "
                  f"{result['cpu']:>6.1f} {result['busiest_side']:>9.1f} {result['threads']:>7} "
                  f"{result['kb_a_game']:>8.1f} {result['refused']:>7} {result['lost']:>6} "
                  f"{result['sent']:>7}  {result['load_busy'] / result['load_processes']:.1f} "
                  f"mean, {result['load_busiest']:.0f} at most, of {result['load_processes']} "
                  "processes", flush=True)
    # What one process holds when its games go faster: each interval's moves as many games at
    # the players' pace (9,900 games at a move every 0.5 s weigh as much as 39,600).
    pace = {"server": 0, "relay": 0}
    if fit in levels and speeds:
        print(f"one process, {fit} games, faster moves (as games at a move every 2 s):")
        for interval in speeds:
            weight = int(fit * 2 / interval)
            for kind in ("server", "relay"):
                try:
                    result = measure(kind, (server, load, relay), fit, seconds, 1, interval)
                except (RuntimeError, OSError, subprocess.TimeoutExpired, ValueError) as error:
                    print(f"{weight:>7} {kind:<10} failed: {error}")
                    continue
                if held(result):
                    pace[kind] = max(pace[kind], weight)
                print(f"{weight:>7} {kind:<10} {result['median']:>9.2f} {result['p99']:>8.2f} "
                      f"{result['cpu']:>6.1f} {'':>9} {result['threads']:>7} "
                      f"{result['kb_a_game']:>8.1f} {result['refused']:>7} {result['lost']:>6} "
                      f"{result['sent']:>7}  a move every {interval} s, load maker "
                      f"{result['load_busiest']:.0f}% at most", flush=True)
        print(f"as games on one process, p99 under 50 ms: server {pace['server']}, "
              f"relay {pace['relay']}")
    best = {kind: max([level for level, r in results[kind].items() if held(r)], default=0)
            for kind in results}
    one = {kind: max([level for level, r in results[kind].items()
                      if held(r) and r["sides"] == 1], default=0) for kind in results}
    both = [level for level in levels if held(results["server"].get(level))
            and held(results["relay"].get(level))]
    ratio = best["server"] / best["relay"] if best["relay"] else float("inf")
    most = results["server"].get(best["server"])
    threads_used = most["threads"] if most else 1
    print(f"games held on one server thread: {one['server']}; on all {threads_used} "
          f"(one a process): {best['server']}; relay on one process: {one['relay']}")
    if both:
        largest = max(both)
        memory = (f"server {results['server'][largest]['kb_a_game']:.1f} KB, "
                  f"relay {results['relay'][largest]['kb_a_game']:.1f} KB")
    else:
        memory = "server - KB, relay - KB"
    lost = {kind: sum(r["lost"] for r in results[kind].values() if r) for kind in results}
    print(f"games held with p99 under 50 ms: server {best['server']}, relay {best['relay']}, "
          f"ratio {ratio:.2f}")
    print(f"memory a game at the largest load both held: {memory}")
    print(f"messages lost: server {lost['server']}, relay {lost['relay']}")


if __name__ == "__main__":
    main()
