#!/usr/bin/python3
"""Runs the screen reader Orca against the running program and checks that
a new result is spoken while the focus stays in the box being typed in.

Orca runs with a home of its own and writes what it would say to its debug
output (SPEECH OUTPUT lines; no speech server is needed). Once it has said
"Screen reader on." and read the length box, the check types a new length
quickly, as a user does, and reads the lines Orca speaks from then on: the
new result must be among them, once, with no result of the digits typed on
the way; no other object may take the focus meanwhile.

Usage: speech_check.py [seconds to wait for the window and its first result]
(by default $QUILLMERE_COME_UP_SECONDS, else 180)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

import pyatspi
from gi.repository import GLib

from atspi_check import COME_UP, find_window, result_label, walk

TYPED = "1500"
RESULT = "-30 kbps"  # 1500 minutes in 710 MB, DivX 4, audio at 96 kbit/s
KEY_GAP = 0.25       # seconds between two keys typed
# Orca and the AT-SPI registry can hold each other up over a key event until
# D-Bus gives up on the call, after 25 seconds; steps that wait for Orca wait
# well beyond that, and Orca's start as long as any program's.
STEP = 60
QUIET_AFTER = 1.5    # seconds without a second announcement: three times the announcer's delay


class Speech:
    """The SPEECH OUTPUT lines of Orca's debug output, read as they come.

    Orca writes its debug file through a buffer that it empties when full;
    to a terminal it writes each line at once. So the debug file is a
    pseudo-terminal, drained by a thread of its own (a full terminal would
    hold Orca up) into a copy in `path`, kept should the check fail."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self._master, slave = os.openpty()
        tty.setraw(slave)
        self.terminal = os.ttyname(slave)
        self._slave = slave
        self._data = bytearray()
        self._parsed = 0
        self._lock = threading.Lock()
        threading.Thread(target=self._drain, daemon=True).start()

    def close(self):
        """Once the writer has gone; ends the thread."""
        os.close(self._slave)  # kept open until now, so the terminal stays up before the writer opens it

    def _drain(self):
        with open(self.path, "wb") as copy:
            while True:
                try:
                    chunk = os.read(self._master, 65536)
                except OSError:  # the writer has gone
                    return
                if not chunk:
                    return
                copy.write(chunk)
                copy.flush()
                with self._lock:
                    self._data += chunk

    def read(self):
        with self._lock:
            end = self._data.rfind(b"\n") + 1  # a line still being written waits
            if end <= self._parsed:
                return
            data = bytes(self._data[self._parsed:end])
            self._parsed = end
        for line in data.decode("utf-8", "replace").splitlines():
            if "SPEECH OUTPUT:" in line:
                self.lines.append(line.split("SPEECH OUTPUT:", 1)[1].strip())

    def since(self, start):
        return self.lines[start:]


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def start_orca(speech, home):
    """Starts Orca with its home in `home` and its speech read by `speech`,
    and waits until it has said "Screen reader on.". Orca will not start
    while another Orca of the same user runs (another test's, or another
    session's on the machine): then it is started again once that one has
    gone, within the long bound. Returns the running Orca, or None."""
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
               XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache")
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                    "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set",
                    "org.a11y.Status", "IsEnabled", "<true>"], check=True, stdout=subprocess.DEVNULL)

    def on():
        speech.read()
        return any("Screen reader on." in line for line in speech.lines)

    deadline = time.monotonic() + COME_UP
    while True:
        with open(home + "/orca.log", "ab") as log:
            orca = subprocess.Popen(["orca", "--debug-file", speech.terminal], env=env,
                                    stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: on() or orca.poll() is not None, max(0.0, deadline - time.monotonic()))
        if on():
            return orca
        if orca.poll() is None:
            stop_orca(orca)
            return None
        if time.monotonic() >= deadline:
            return None
        time.sleep(1)  # the other Orca may be ending; then ask again


def stop_orca(orca):
    if orca is None:
        return
    orca.terminate()
    try:
        orca.wait(30)
    except subprocess.TimeoutExpired:
        orca.kill()
        orca.wait()


def main():
    wait = float(sys.argv[1]) if len(sys.argv) > 1 else COME_UP
    problems = []
    if not wait_until(lambda: find_result() is not None, wait):
        print("speech_check: no Quillmere window with its first result", file=sys.stderr)
        return 1
    window = find_window()
    result = result_label(window)
    boxes = {node.name: node for node in walk(window) if node.getRole() == pyatspi.ROLE_SPIN_BUTTON}
    length, count = boxes["Video length"], boxes["CD count"]

    home = tempfile.mkdtemp(prefix="speech-check-")
    speech = Speech(home + "/orca-debug.out")
    orca = None
    status = 1
    try:
        def spoken(text, start=0):
            speech.read()
            return any(text in line for line in speech.since(start))

        orca = start_orca(speech, home)
        if orca is None:
            problems.append("Orca never said 'Screen reader on.'")
            status = report(problems, speech, 0)
            return status
        # Orca reads the window and its focused control once it has found
        # them; a focus change before that may be passed over, so the focus
        # goes to the length box after, and again, through the CD count, if
        # Orca did not follow.
        wait_until(lambda: spoken("Standard CD Size:"), STEP)
        start = len(speech.lines)
        for attempt in range(3):
            if attempt:
                count.queryComponent().grabFocus()
                wait_until(lambda: spoken("CD count", start), STEP)
            length.queryComponent().grabFocus()
            if wait_until(lambda: spoken("Video length", start), STEP):
                break
        else:
            problems.append("Orca did not read the length box when it took the focus")
            status = report(problems, speech, start)
            return status

        focused = []
        def on_focus(event):
            if event.detail1:
                focused.append(event.source)
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        pump()

        start = len(speech.lines)
        # A key every quarter second: a steady typist, quicker than the
        # announcer's delay, slow enough for Orca to speak each result if
        # each were announced. One xdotool for all, so that no start of a
        # program on a busy machine comes between two keys.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", str(int(KEY_GAP * 1000)),
                        "ctrl+a", *TYPED], check=True)

        def results():
            speech.read()
            return [line for line in speech.since(start) if "kbps" in line or "possible" in line]
        if wait_until(lambda: any(RESULT in line for line in results()), STEP):
            wait_until(lambda: False, QUIET_AFTER)  # a second announcement would come by now
        pump()
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")

        announced = results()
        if len(announced) != 1 or RESULT not in announced[0]:
            problems.append("results spoken %r, expected the new result %r once" % (announced, RESULT))
        if result.name != RESULT:
            problems.append("the result reads %r, expected %r" % (result.name, RESULT))
        others = [node.name for node in focused if node != length]
        if others:
            problems.append("the focus moved to %r" % others)
        if not length.getState().contains(pyatspi.STATE_FOCUSED):
            problems.append("the length box lost the focus")
        status = report(problems, speech, start)
        return status
    finally:
        stop_orca(orca)
        speech.close()
        if status == 0:
            shutil.rmtree(home, ignore_errors=True)
        else:
            print("speech_check: Orca's debug output is kept in " + speech.path, file=sys.stderr)


def find_result():
    window = find_window()
    result = result_label(window) if window else None
    return result if result is not None and result.name == "1007 kbps" else None


def report(problems, speech, start):
    speech.read()
    for line in speech.since(start):
        print("speech_check: SPEECH OUTPUT: " + line)
    for problem in problems:
        print("speech_check: " + problem, file=sys.stderr)
    if not problems:
        print("speech_check: the new result was spoken once and the focus stayed in the length box")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
