#!/usr/bin/python3
"""Reads the running Quillmere Fit window over AT-SPI, as a screen reader
does: it walks the whole tree over and over while the window reads its file
and grows (the program must survive a reader whose picture of the tree is a
moment old); then a frame named "Quillmere Fit"; every control with a name; the budget's
rate label and the bar's parts; a real progress bar with a value. Then it
presses "Make the file" through the button's action, reads the progress bar's
value as it grows, presses "Cancel" and reads the status that follows.
Exits 0 when all holds, 1 with the reasons otherwise.

Usage: fit_atspi_check.py [seconds to wait for the window and its budget]
(by default $QUILLMERE_COME_UP_SECONDS, else 180)
"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calculator",
                                "window"))
import atspi_check  # noqa: E402
from atspi_check import COME_UP, walk  # noqa: E402

CONTROL_ROLES = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_SPIN_BUTTON,
                 pyatspi.ROLE_TEXT, pyatspi.ROLE_PROGRESS_BAR}


def find_window():
    return atspi_check.find_window("Quillmere Fit")


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


def named(window, role, name):
    for node in walk(window):
        if node.getRole() == role and node.name == name:
            return node
    return None


def described(window, description):
    """A label, which reads as its text, found by what its description says it is."""
    for node in walk(window):
        if node.getRole() == pyatspi.ROLE_LABEL and node.description == description:
            return node
    return None


def text_of(node):
    return node.name if node is not None else None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else COME_UP
    problems = []
    window = wait_for(find_window, seconds)
    if window is None:
        print("no window of Quillmere Fit over AT-SPI", file=sys.stderr)
        return 1
    if window.getRole() != pyatspi.ROLE_FRAME or window.name != "Quillmere Fit":
        problems.append("window is a %s named %r" % (window.getRoleName(), window.name))

    def budget_shown():
        label = described(window, "Video bitrate")
        return label if label is not None and label.name.startswith("Video: ") else None

    # Over and over, as a screen reader browsing the window would, until the
    # budget is up and a few more times. An object gone between two calls is
    # an error of the call, never a crash of the program.
    deadline = time.monotonic() + seconds
    walks_after = 0
    while time.monotonic() < deadline and walks_after < 5:
        shown = budget_shown() is not None
        try:
            for node in walk(window):
                node.name, node.description, node.getRoleName()
        except GLib.GError:
            pass
        walks_after += 1 if shown else 0
    rate = wait_for(budget_shown, seconds)
    if rate is None:
        problems.append("no budget was shown: the label described 'Video bitrate' reads %r"
                        % text_of(described(window, "Video bitrate")))

    nodes = list(walk(window))
    unnamed = [node.getRoleName() for node in nodes
               if node.getRole() in CONTROL_ROLES and not node.name.strip()]
    if unnamed:
        problems.append("controls without a name: %r" % unnamed)
    bar = next((n for n in nodes if n.name == "Parts of the limit"), None)
    if bar is None or "video: " not in bar.description:
        problems.append("the budget bar does not describe its parts: %r"
                        % (bar.description if bar else None))

    progress = named(window, pyatspi.ROLE_PROGRESS_BAR, "Encoding progress")
    make = named(window, pyatspi.ROLE_PUSH_BUTTON, "Make the file")
    cancel = named(window, pyatspi.ROLE_PUSH_BUTTON, "Cancel")
    if progress is None or make is None or cancel is None:
        problems.append("no progress bar, 'Make the file' or 'Cancel' button: %r"
                        % [(n.getRoleName(), n.name) for n in nodes if n.getRole() in CONTROL_ROLES])
    else:
        value = progress.queryValue()
        if (value.currentValue, value.maximumValue) != (0, 100):
            problems.append("progress reads %r of %r before encoding"
                            % (value.currentValue, value.maximumValue))
        press(make)
        if not wait_for(lambda: progress.queryValue().currentValue > 0, COME_UP):
            problems.append("the progress bar's value never grew")
        # Found again: the tree may have been rebuilt while the encode began.
        cancel = named(window, pyatspi.ROLE_PUSH_BUTTON, "Cancel")
        press(cancel)
        status = described(window, "Status")
        said = wait_for(lambda: "Cancelled" in (text_of(status) or ""), COME_UP)
        if not said:
            problems.append("after Cancel the status reads %r" % text_of(status))

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
