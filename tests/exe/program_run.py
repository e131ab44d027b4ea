"""One run of the program with its three standard streams as pipes, for the
scripts that answer its dialogue: tests/exe/drive_tessuvo.py (the Windows
edition under Wine) and tools/drive-failure-path.py (the installed Linux
edition). Reader threads take both output streams as they come, so a full pipe
never stalls the program.
"""
import os
import subprocess
import threading
import time


class Failure(Exception):
    pass


class Run:
    def __init__(self, command):
        """Starts `command`, a list such as ["wine", exe] or [program]."""
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.streams = {"out": bytearray(), "err": bytearray()}
        self.lock = threading.Lock()
        self.readers = [threading.Thread(target=self._pump, args=(pipe, self.streams[name]), daemon=True)
                        for name, pipe in (("out", self.process.stdout), ("err", self.process.stderr))]
        for reader in self.readers:
            reader.start()

    def _pump(self, pipe, buffer):
        while chunk := os.read(pipe.fileno(), 4096):
            with self.lock:
                buffer.extend(chunk)

    def data(self, name="out"):
        """The bytes of "out" or "err" so far."""
        with self.lock:
            return bytes(self.streams[name])

    def text(self, name="out"):
        return self.data(name).decode("utf-8", "replace")

    def wait_for(self, fragment, timeout, start=0):
        """Waits until fragment shows on standard output after position start;
        returns the position after it."""
        deadline = time.monotonic() + timeout
        while (position := self.text().find(fragment, start)) < 0:
            if self.process.poll() is not None:
                time.sleep(0.2)  # let the readers drain the pipes
                if (position := self.text().find(fragment, start)) >= 0:
                    break
                raise Failure(f"the program ended (status {self.process.returncode}) before {fragment!r}")
            if time.monotonic() > deadline:
                raise Failure(f"no {fragment!r} within {timeout} s")
            time.sleep(0.05)
        return position + len(fragment)

    def type(self, text):
        try:
            self.process.stdin.write(text.encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            pass  # the program has stopped reading; its streams tell the rest

    def exit_status(self, timeout):
        """The status of a program that is expected to end now."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"no exit within {timeout} s after the last key press")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=30)
        for reader in self.readers:
            reader.join(timeout=5)

    def report(self):
        print("--- standard output ---\n" + self.text("out"))
        print("--- standard error ---\n" + self.text("err"), flush=True)


def play(command, scenario):
    """Starts `command`, runs scenario(run) on it and stops the program however
    that went; returns the run (for its streams) and the Failure, or None."""
    run = Run(command)
    try:
        scenario(run)
        return run, None
    except Failure as failure:
        return run, failure
    finally:
        run.stop()
