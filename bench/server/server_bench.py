"""Drives bench/server/run: for each number of games, the server as it is deployed (one port,
its workers), the relay (one node process, as it is by nature) and, as far as one process's
open files allow, the server on one worker, each started afresh, under the same load from
tumbrix_server_load; prints each side's figures as a table and the closing lines. Every wait
is bounded; all traffic is on loopback."""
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
# The most workers a server has (a room's worker is one hex digit of its code).
MOST_WORKERS = 16
# Rooms a worker may hold beyond its even share: new rooms go to the worker of the creator's
# address, so the shares are even only on the whole.
WORKER_HEADROOM = 1.3
LONGEST_START_SECONDS = 30
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kb(pid):
    """The process's proportional set size: its own pages, and its share of those it shares
    (with workers, the code and the pages from before the fork count once among them, as
    they cost once)."""
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise ValueError(f"no Pss for {pid}")


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as listed:
            found += [int(child) for child in listed.read().split()]
    return found


def workers_for(cores):
    """Half the cores for the server's workers, the rest for the load maker beside it."""
    return max(2, min(MOST_WORKERS, cores // 2))


def start_side(kind, server, relay, games, scratch, workers, interval):
    """The side's process and port; with workers, the supervisor's process."""
    if kind == "server":
        secret = os.path.join(scratch, "secret")
        with open(secret, "w") as out:
            out.write("a secret of the bench's own, long enough\n")
        os.chmod(secret, 0o600)
        os.makedirs(os.path.join(scratch, "web"), exist_ok=True)
        rooms = games + 10
        if workers > 1:
            rooms = workers * int(games / workers * WORKER_HEADROOM + 50)
        command = [server, "--port=0", f"--web-folder={scratch}/web", f"--secret-file={secret}",
                   f"--workers={workers}", f"--max-rooms={rooms}",
                   f"--max-connections={2 * rooms + 20 * workers}", f"--rooms-per-address={rooms}",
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
            while kind == "server" and workers > 1 and len(children(process.pid)) < workers:
                if time.monotonic() > deadline:
                    break
                time.sleep(0.05)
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


def side_processes(pid):
    """The side's process and, for a server of workers, theirs."""
    return [pid] + children(pid)


def measure(kind, programs, games, seconds, workers=1, interval=2.0):
    """One run: the side started afresh (the server with `workers`), the load maker against
    it, the figures of all the side's processes added up."""
    server, load, relay = programs
    with tempfile.TemporaryDirectory() as scratch:
        side = None
        try:
            side, port = start_side(kind, server, relay, games, scratch, workers, interval)
            time.sleep(0.5)
            pids = side_processes(side.pid)
            idle_kb = sum(memory_kb(pid) for pid in pids)
            processes = max(2, -(-games // GAMES_A_LOAD_PROCESS))
            out = os.path.join(scratch, "figures")
            maker = subprocess.Popen(
                [load, f"--kind={kind}", f"--ports={port}", f"--games={games}",
                 f"--processes={processes}", f"--out={out}", f"--warm-up={WARM_UP_SECONDS}",
                 f"--seconds={seconds}", f"--interval={interval}"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            for _ in range(processes):
                if not maker.stdout.readline().startswith("ready"):
                    break
            maker.stdin.write("g" * processes)
            maker.stdin.flush()
            time.sleep(WARM_UP_SECONDS)
            # A worker started again meanwhile would show here as another process.
            pids = side_processes(side.pid)
            cpu_before = [cpu_seconds(pid) for pid in pids]
            time.sleep(seconds)
            cpus = [(cpu_seconds(pid) - before) / seconds for pid, before in zip(pids, cpu_before)]
            held_kb = sum(memory_kb(pid) for pid in pids)
            side_threads = sum(threads(pid) for pid in pids)
            maker.wait(timeout=seconds + 60)
        finally:
            if side is not None:
                side.terminate()
                try:
                    side.wait(timeout=15)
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
            "games": int(figures["games"]), "asked": games, "workers": workers,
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


COLUMNS = ["games, side", "median ms", "p99 ms", "CPU %", "busiest %", "threads", "KB/game",
           "refused", "lost", "moves", "load maker busy %"]


def row(cells):
    print("| " + " | ".join(str(cell) for cell in cells) + " |", flush=True)


def row_of(name, result, load):
    row([name, f"{result['median']:.2f}", f"{result['p99']:.2f}", f"{result['cpu']:.1f}",
         f"{result['busiest_side']:.1f}", result["threads"], f"{result['kb_a_game']:.1f}",
         result["refused"], result["lost"], result["sent"], load])


def main():
    server, load, relay, levels, seconds, speeds = sys.argv[1:7]
    levels = [int(level) for level in levels.split(",")]
    speeds = [float(interval) for interval in speeds.split(",") if interval]
    seconds = float(seconds)
    cores = os.cpu_count() or 1
    workers = workers_for(cores)
    files = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    fit = (files - SPARE_DESCRIPTORS) // 2 // 100 * 100
    print(f"server: one port, {workers} workers (half of the {cores} cores; the load maker "
          f"has the rest); relay: one node process, as it is by nature")
    print(f"open files a process: {files} (its hard limit here), so at most {fit} games a "
          "process; beyond, the relay refuses connections, and the server holds its games "
          "in its workers")
    print(f"load average at the start: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    print()
    if fit not in levels and any(level > fit for level in levels):
        levels = sorted(set([level for level in levels if level < fit] + [fit]
                            + [level for level in levels if level > fit]))
    results = {"server": {}, "relay": {}, "one worker": {}}
    row(COLUMNS)
    row(["---"] * len(COLUMNS))
    runs = [("server", workers, f"server, {workers} workers"), ("relay", 1, "relay"),
            ("one worker", 1, "server, 1 worker")]
    for level in levels:
        for label, side_workers, name in runs:
            if label == "one worker" and level > fit:
                continue
            kind = "relay" if label == "relay" else "server"
            try:
                result = measure(kind, (server, load, relay), level, seconds, side_workers)
            except (RuntimeError, OSError, subprocess.TimeoutExpired, ValueError) as error:
                row([f"{level} {name}", f"failed: {error}"] + [""] * (len(COLUMNS) - 2))
                results[label][level] = None
                continue
            results[label][level] = result
            row_of(f"{level} {name}", result,
                   f"{result['load_busy'] / result['load_processes']:.1f} mean, "
                   f"{result['load_busiest']:.0f} at most, of {result['load_processes']}")
    # What one process holds when its games go faster: each interval's moves as many games at
    # the players' pace (9,900 games at a move every 0.5 s weigh as much as 39,600).
    pace = {"server": 0, "relay": 0}
    if fit in levels and speeds:
        for interval in speeds:
            weight = int(fit * 2 / interval)
            for kind, name in (("server", "server, 1 worker"), ("relay", "relay")):
                label = f"{weight} as {fit} {name} at a move every {interval} s"
                try:
                    result = measure(kind, (server, load, relay), fit, seconds, 1, interval)
                except (RuntimeError, OSError, subprocess.TimeoutExpired, ValueError) as error:
                    row([label, f"failed: {error}"] + [""] * (len(COLUMNS) - 2))
                    continue
                if held(result):
                    pace[kind] = max(pace[kind], weight)
                result["busiest_side"] = result["cpu"]
                row_of(label, result, f"{result['load_busiest']:.0f} at most")
    print()
    print(f"load average at the end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    if pace["server"] or pace["relay"]:
        print(f"as games on one process at faster moves, p99 under 50 ms: server "
              f"{pace['server']}, relay {pace['relay']}")
    best = {label: max([level for level, r in results[label].items() if held(r)], default=0)
            for label in results}
    refused = [level for level, r in results["relay"].items() if not held(r) and level > fit]
    if refused:
        print(f"the relay did not hold {', '.join(str(level) for level in refused)} games: one "
              f"process may have {files} open files, two a game")
    one_thread = best["one worker"]
    print(f"games held on one server thread: {one_thread}; on all {workers} (one a worker): "
          f"{best['server']}, ratio "
          f"{best['server'] / one_thread if one_thread else float('inf'):.2f}")
    both = [level for level in levels if held(results["server"].get(level))
            and held(results["relay"].get(level))]
    ratio = best["server"] / best["relay"] if best["relay"] else float("inf")
    if both:
        largest = max(both)
        memory = (f"server {results['server'][largest]['kb_a_game']:.1f} KB, "
                  f"relay {results['relay'][largest]['kb_a_game']:.1f} KB")
    else:
        memory = "server - KB, relay - KB"
    lost = {kind: sum(r["lost"] for r in results[kind].values() if r) for kind in results}
    # Both ways the server ran.
    lost["server"] += lost["one worker"]
    print(f"games held with p99 under 50 ms: server {best['server']}, relay {best['relay']}, "
          f"ratio {ratio:.2f}")
    print(f"memory a game at the largest load both held: {memory}")
    print(f"messages lost: server {lost['server']}, relay {lost['relay']}")


if __name__ == "__main__":
    main()
