#!/usr/bin/python3
"""Runs the screen reader Orca against the running Quillmere Fit window and
checks what it says of an encode: once "Make the file" is pressed from the
keyboard, Orca must speak the try that begins and the progress bar's
percentage; after Cancel, that the partial files are removed.

Orca runs as in the classic window's speech check (speech_check.py), with a
home of its own and its speech read from its debug output.

Usage: fit_speech_check.py [seconds to wait for the window and its budget]
(by default $QUILLMERE_COME_UP_SECONDS, else 180)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calculator",
                                "window"))
from atspi_check import COME_UP  # noqa: E402
from speech_check import STEP, Speech, start_orca, stop_orca, wait_until  # noqa: E402
from fit_atspi_check import described, find_window, named  # noqa: E402


def main():
    wait = float(sys.argv[1]) if len(sys.argv) > 1 else COME_UP
    ready = lambda: (lambda w: w is not None and (described(w, "Video bitrate") or None)
                     and described(w, "Video bitrate").name.startswith("Video: "))(find_window())
    if not wait_until(ready, wait):
        print("fit_speech_check: no Quillmere Fit window with a budget", file=sys.stderr)
        return 1
    window = find_window()
    make = named(window, pyatspi.ROLE_PUSH_BUTTON, "Make the file")

    home = tempfile.mkdtemp(prefix="fit-speech-check-")
    speech = Speech(home + "/orca-debug.out")
    orca = None
    problems = []
    start = 0
    try:
        def spoken(pattern, since=0):
            speech.read()
            return any(re.search(pattern, line) for line in speech.since(since))

        orca = start_orca(speech, home)
        if orca is None:
            problems.append("Orca never said 'Screen reader on.'")
            return report(problems, speech, 0)
        # The focus on the button, then the key a user presses.
        for _ in range(3):
            make.queryComponent().grabFocus()
            if wait_until(lambda: spoken("Make the file"), STEP):
                break
        else:
            problems.append("Orca did not read 'Make the file' when it took the focus")
            return report(problems, speech, 0)
        start = len(speech.lines)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "space"], check=True)
        if not wait_until(lambda: spoken(r"Try 1 at [0-9,]+ kbit/s", start), STEP):
            problems.append("Orca did not speak the try that began")
        # The encode's first progress, on a busy machine, may take a while.
        if not wait_until(lambda: spoken(r"[0-9]+ ?(percent|%)", start), COME_UP):
            problems.append("Orca did not speak the progress bar's percentage")
        cancel = named(find_window(), pyatspi.ROLE_PUSH_BUTTON, "Cancel")
        if cancel is not None and cancel.getState().contains(pyatspi.STATE_ENABLED):
            cancel.queryAction().doAction(0)
            if not wait_until(lambda: spoken("partial files are removed", start), STEP):
                problems.append("Orca did not speak that the partial files are removed")
        else:
            problems.append("the encode ended before it could be cancelled")
        return report(problems, speech, start)
    finally:
        stop_orca(orca)
        speech.close()
        if not problems:
            shutil.rmtree(home, ignore_errors=True)
        else:
            print("fit_speech_check: Orca's debug output is kept in " + speech.path, file=sys.stderr)


def report(problems, speech, start):
    speech.read()
    for line in speech.since(start):
        print("fit_speech_check: SPEECH OUTPUT: " + line)
    for problem in problems:
        print("fit_speech_check: " + problem, file=sys.stderr)
    if not problems:
        print("fit_speech_check: the try, the progress and the cancelling were spoken")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
