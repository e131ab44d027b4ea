"""The responder's figures of the figures benchmark: its own overhead for
short replies above the cycle's fixed pauses, its idle CPU, and the reply
latency the sender sees, for this build and a baseline.
"""

import os
import statistics
import time

import linux_session as L

import expected as E  # noqa: E402 - found through linux_session's path
import latency_bench  # noqa: E402

S = L.S
IDLE_INTERVAL_MS = 1000
# The conversation test's interval: the sender's latency is measured as it plays.
SENDER_INTERVAL_MS = 300


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's nanosecond count."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as file:
            total += int(file.read().split()[0])
    return total / 1e9


def stat_ticks(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def short_replies(session, args, interval_ms, exchanges=(("/hello bot", "我在"),), settle=0.4):
    """Calibrates at `interval_ms`, and measures args.replies short replies,
    to the `exchanges` (message, reply) in turn, after a warm-up with the
    first; returns the measurements and whether every reply was exact and
    sent once."""
    cursor = S.calibrate(session, "基准测试开始", interval_ms)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(E.skip_pass("基准测试开始")) >= 1, 30,
                 "the first pass")
    before = len(S.sent_lines(session))  # the typing figures' lines, in the same session
    latency_bench.measure(session, exchanges[0][0], [exchanges[0][1]])  # warm-up
    rows, intact, expected = [], True, [exchanges[0][1]]
    for i in range(args.replies):
        message, reply = exchanges[i % len(exchanges)]
        ok, m = latency_bench.measure(session, message, [reply], settle=settle)
        intact = intact and ok
        rows.append(m)
        expected.append(reply)
    # A second answer to any message shows here.
    return rows, intact and S.sent_lines(session)[before:] == expected


def click_to_paste(session, count):
    """For the last `count` replies: from the page's click into the box to
    its Ctrl+V, in ms (the input events' own times)."""
    gaps, click = [], None
    for event in S.read_events(session):
        if event.kind == "input-click" and event.input_at is not None:
            click = event.input_at
        elif event.kind == "typing" and click is not None and event.input_at is not None:
            gaps.append(event.input_at - click)
            click = None
    return gaps[-count:] or [float("nan")]


def own_overhead(session, args, desktop):
    """The own overhead of short replies on the session's page, printed;
    returns whether every reply was exact and sent once."""
    # The same command again before a pass has seen its reply would look like
    # a reply that never reached the chat: the next one waits a whole
    # interval, so that a pass sees the reply in between.
    rows, intact = short_replies(session, args, IDLE_INTERVAL_MS, settle=IDLE_INTERVAL_MS / 1000 + 0.4)
    own = [m.own for m in rows]
    settles = click_to_paste(session, len(rows))
    print(f"\nown overhead of a short reply on {desktop} (\"/hello bot\" -> \"我在\", {len(rows)} replies, "
          f"the read-back of the box included) above the {rows[0].fixed:.0f} ms of fixed pauses: "
          f"median {statistics.median(own):.1f} ms, mean {statistics.mean(own):.1f}, min {min(own):.1f}, "
          f"max {max(own):.1f} ms (target at most 30 ms)")
    print(f"  of it, from the click into the box to Ctrl+V: median "
          f"{statistics.median(settles):.1f} ms; from Ctrl+V to Enter (the client's reads, "
          f"the read-back of the box): median {statistics.median([m.typing for m in rows]):.1f} ms; "
          f"replies intact: {'yes' if intact else 'NO'}", flush=True)
    return intact


def responder_figures(session, args, desktop="X11"):
    intact = own_overhead(session, args, desktop)

    # Idle: the last reply moved the bubble away, so every pass samples and waits.
    time.sleep(2 * IDLE_INTERVAL_MS / 1000)
    printed = len(session.stdout.text()) + len(session.stderr.text())
    pid = session.tessuvo.pid
    cpu0, ticks0, wall0 = cpu_seconds(pid), stat_ticks(pid), time.monotonic()
    time.sleep(args.idle_seconds)
    cpu1, ticks1, wall1 = cpu_seconds(pid), stat_ticks(pid), time.monotonic()
    share = 100 * (cpu1 - cpu0) / (wall1 - wall0)
    hz = os.sysconf("SC_CLK_TCK")
    print(f"\nidle CPU at a {IDLE_INTERVAL_MS} ms interval over {wall1 - wall0:.0f} s: {share:.4f} % of a core "
          f"({(cpu1 - cpu0) * 1000:.1f} ms; /proc/PID/stat: {ticks1 - ticks0} ticks of {1000 // hz} ms) "
          "(target at most 0.1 %)", flush=True)
    quiet = len(session.stdout.text()) + len(session.stderr.text()) == printed
    if not quiet:
        print("the idle responder printed something; see its logs")
    return intact and quiet and session.stderr.text() == ""


def sender_latency(args, binary, out_dir, page_modes):
    """A responder of its own (`binary`) on a page in `page_modes`: the
    replies' latency as the sender sees it, in ms, and whether every reply
    was exact."""
    session = None
    try:
        session = L.new_session(binary, out_dir, page_modes=page_modes)
        L.open_desktop(session)
        # Two messages in turn: a read of the message before (a copy that came
        # too late for its own pass) gives the other reply.
        exchanges = (("/hello bot", "我在"), ("/没有这个指令", E.UNKNOWN))
        rows, intact = short_replies(session, args, SENDER_INTERVAL_MS, exchanges, settle=1.0)
        # From the message appearing to the page showing the reply's Enter.
        return [m.total + m.window_lag for m in rows], intact
    finally:
        if session is not None:
            L.stop_session(session)


def sender_latency_figures(args, out_dir):
    """With --baseline, the baseline binary plays the same rounds first, and
    both are printed side by side."""
    print(f"\nreply latency seen by the sender (\"/hello bot\" and an unknown command in turn, "
          f"{args.replies} replies, interval {SENDER_INTERVAL_MS} ms, X11)")
    binaries = [("this build", args.binary)]
    if args.baseline:
        binaries.insert(0, ("baseline", args.baseline))
    all_ok = True
    for name, modes in (("page as it is", ()), ("slow copy (300-900 ms)", ("slow-copy",))):
        for label, binary in binaries:
            folder = out_dir.parent / "-".join([out_dir.name, "sender", *modes, *(["baseline"] if binary != args.binary else [])])
            seen, intact = sender_latency(args, binary, folder, modes)
            # The baseline's replies are its own affair: only this build's count.
            all_ok = all_ok and (intact or binary != args.binary)
            print(f"  {name:<24} {label:<11} median {statistics.median(seen):7.1f} ms, max {max(seen):7.1f} ms, "
                  f"min {min(seen):7.1f} ms; replies exact, each once: {'yes' if intact else 'NO'}", flush=True)
    return all_ok
