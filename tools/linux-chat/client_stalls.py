"""Stops a chat client as a busy machine or a garbage collector does: the whole
process group gets SIGSTOP for about 1.3 s as each reply begins, and for
0.3-1.5 s at random in between, then SIGCONT. The stops begin once armed."""

import os
import random
import signal
import threading
import time

REPLY_STOP_S = 1.3
RANDOM_STOP_S = (0.3, 1.5)
RANDOM_GAP_S = (1.5, 4.0)


class ClientStalls:
    def __init__(self, group, reply_begins, seed=23):
        """group: the client's process group; reply_begins(): how many replies
        have begun so far (a count that only grows)."""
        self.group = group
        self.reply_begins = reply_begins
        self.random = random.Random(seed)
        self.armed = threading.Event()
        self.done = threading.Event()
        self.stops = []  # (why, seconds)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def stop_for(self, seconds, why):
        try:
            os.killpg(self.group, signal.SIGSTOP)
            time.sleep(seconds)
        finally:
            os.killpg(self.group, signal.SIGCONT)
        self.stops.append((why, seconds))

    def _run(self):
        self.armed.wait()
        seen = self.reply_begins()
        next_random = time.monotonic() + self.random.uniform(*RANDOM_GAP_S)
        while not self.done.is_set():
            begun = self.reply_begins()
            if begun > seen:
                seen = begun
                self.stop_for(REPLY_STOP_S, "reply")
            elif time.monotonic() >= next_random:
                self.stop_for(self.random.uniform(*RANDOM_STOP_S), "random")
                next_random = time.monotonic() + self.random.uniform(*RANDOM_GAP_S)
            self.done.wait(0.005)

    def end(self):
        """Ends the stops; the client runs on afterwards."""
        self.done.set()
        self.armed.set()
        self.thread.join(timeout=5)
        try:
            os.killpg(self.group, signal.SIGCONT)
        except ProcessLookupError:
            pass

    def summary(self):
        replies = sum(1 for why, _ in self.stops if why == "reply")
        others = [s for why, s in self.stops if why == "random"]
        return (f"{replies} stops of {REPLY_STOP_S} s as replies began, {len(others)} random stops"
                f" of {min(others, default=0):.1f}-{max(others, default=0):.1f} s")
