#!/usr/bin/python3
"""Reads the running program's window over AT-SPI, as a screen reader does,
and checks what it says: the first result, read as the result; named step
buttons; a frame named by the caption, without frame lines, pictures or the
hidden format button; the format buttons in one grouping named "Video";
number boxes that are spin buttons with a value and their unit; no control
that claims to control another. Last it sets the length over AT-SPI, as a
value and as text, and reads the result that follows. Exits 0 when all
holds, 1 with the reasons otherwise.

With --x11 the window is an X11 window, and the frame is also read while it
is minimised. No window manager runs in the session, so the check does a
window manager's part itself: it withdraws the window to an icon (unmaps it,
WM_STATE Iconic) and restores it afterwards.

With --result-box it checks nothing else: once the result label reads the
first result, it prints the label's box on the screen as WxH+X+Y (the form
that ImageMagick's -crop takes) and exits 0.

Usage: atspi_check.py [--result-box] [--x11] [seconds to wait for the window and its first result]
(by default $QUILLMERE_COME_UP_SECONDS, else 180)
"""
import ctypes
import os
import subprocess
import sys
import time

import pyatspi

CAPTION_START = "Quillmere v1.0 - "
FORMATS = ["DivX v3.x ;-)", "DivX v4+ (divx.com)", "VideoCD (MPEG1 fixed)", "Super VideoCD (MPEG2)"]
HIDDEN_FORMAT = "eXtended VCD (MPEG1 or 2)"
# Seconds to wait for a program, a window or an answer to come up: long, for
# a busy machine with two cores; every wait polls, and ends once it holds.
# desktop-session sets it (tests/support/waiting.bash).
COME_UP = float(os.environ.get("QUILLMERE_COME_UP_SECONDS", 180))
# name: (description, value at start)
SPIN_BOXES = {"Video length": ("Minutes", 90), "CD count": ("", 1), "Desired movie size": ("Mb", 710)}


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_window(application="Quillmere"):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != application:
            continue
        # The application's children are its top-level windows; it has one.
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None:
                return window
    return None


def result_label(window):
    for node in walk(window):
        if node.getRole() == pyatspi.ROLE_LABEL and node.description == "Average Video bitrate":
            return node
    return None


def targets(node, relation_type):
    return [relation.getTarget(k)
            for relation in node.getRelationSet()
            if relation.getRelationType() == relation_type
            for k in range(relation.getNTargets())]


def wait_for(condition, seconds=COME_UP):
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.1)
    return condition()


def check_tree(window, problems):
    nodes = list(walk(window))
    if window.getRole() != pyatspi.ROLE_FRAME or not window.name.startswith(CAPTION_START):
        problems.append("window is a %s named %r, expected a frame named by its caption"
                        % (window.getRoleName(), window.name))
    frames = [node for node in nodes[1:] if node.getRole() == pyatspi.ROLE_FRAME]
    if frames:
        problems.append("%d frame lines are in the tree" % len(frames))
    pictures = [node for node in nodes if node.getRole() == pyatspi.ROLE_IMAGE and not node.name]
    if pictures:
        problems.append("%d pictures without a name are in the tree" % len(pictures))
    if any(node.name == HIDDEN_FORMAT for node in nodes):
        problems.append("the hidden format button is in the tree")

    radios = [node for node in nodes if node.getRole() == pyatspi.ROLE_RADIO_BUTTON]
    if [node.name for node in radios] != FORMATS:
        problems.append("format buttons read %r, expected %r" % ([n.name for n in radios], FORMATS))
    parents = {node.parent for node in radios}
    group = parents.pop() if len(parents) == 1 else None
    if (group is None or group.getRole() != pyatspi.ROLE_PANEL or group.name != "Video"
            or group.childCount != len(FORMATS)):
        problems.append("format buttons are not the only children of one grouping named 'Video'")
    for node in radios:
        labels = [label.name for label in targets(node, pyatspi.RELATION_LABELLED_BY)]
        if labels != ["Video"]:
            problems.append("%r is labelled by %r, expected ['Video']" % (node.name, labels))

    controlling = [node.name for node in nodes
                   if targets(node, pyatspi.RELATION_CONTROLLER_FOR)
                   or targets(node, pyatspi.RELATION_CONTROLLED_BY)]
    if controlling:
        problems.append("controller relations on %r" % controlling)

    spins = {node.name: node for node in nodes if node.getRole() == pyatspi.ROLE_SPIN_BUTTON}
    if sorted(spins) != sorted(SPIN_BOXES):
        problems.append("spin buttons are %r, expected %r" % (sorted(spins), sorted(SPIN_BOXES)))
    for name, node in spins.items():
        description, start = SPIN_BOXES.get(name, (None, None))
        value = node.queryValue()
        seen = (node.description, value.currentValue, value.minimumValue, value.maximumValue)
        expected = (description, start, -2147483648, 2147483647)
        if seen != expected:
            problems.append("%r reads (description, value, minimum, maximum) %r, expected %r"
                            % (name, seen, expected))
    return spins


def check_minimised(window, problems):
    """Iconifies the X11 window as a window manager does, reads the frame's
    name, and restores the window."""
    ids = subprocess.run(["xdotool", "search", "--name", "^" + CAPTION_START],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        problems.append("no X11 window with the caption")
        return
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                     ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    xlib.XUnmapWindow.argtypes = xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XFlush.argtypes = xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    wm_state = xlib.XInternAtom(display, b"WM_STATE", 0)
    x_window = int(ids[0])

    def set_state(state):  # ICCCM: 1 normal, 3 iconic; no icon window
        data = (ctypes.c_long * 2)(state, 0)
        xlib.XChangeProperty(display, x_window, wm_state, wm_state, 32, 0, data, 2)
        xlib.XFlush(display)

    caption = window.name
    xlib.XUnmapWindow(display, x_window)
    set_state(3)
    # AT-SPI tells no minimised state of a Qt window; a name that changes
    # does so as soon as Qt has taken the new state.
    changed = wait_for(lambda: window.name != caption or window.getRole() != pyatspi.ROLE_FRAME, 2)
    name, role = window.name, window.getRoleName()
    set_state(1)
    xlib.XMapWindow(display, x_window)
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)
    if changed:
        problems.append("minimised, the window is a %s named %r, expected a frame named %r"
                        % (role, name, caption))


def check_setting_the_length(spins, result, problems):
    """Sets the length as a value, then as text that is no whole number, and
    reads the result each time; puts the length back at the end."""
    length = spins.get("Video length")
    if length is None:
        return
    for how, write, text, value, expected in [
            ("value 74", lambda: length.queryValue().set_currentValue(74), "74", 74, "1245 kbps"),
            ("text 1.5", lambda: length.queryEditableText().setTextContents("1.5"), "1.5", 0,
             "not possible"),
            ("value 90", lambda: length.queryValue().set_currentValue(90), "90", 90, "1007 kbps")]:
        write()
        if not wait_for(lambda: result.name == expected):
            problems.append("length set as %s: result reads %r, expected %r"
                            % (how, result.name, expected))
        seen = (length.queryText().getText(0, -1), length.queryValue().currentValue)
        if seen != (text, value):
            problems.append("length set as %s reads (text, value) %r, expected %r"
                            % (how, seen, (text, value)))


def main():
    args = sys.argv[1:]
    result_box = "--result-box" in args
    x11 = "--x11" in args
    args = [arg for arg in args if arg not in ("--result-box", "--x11")]
    deadline = time.monotonic() + (float(args[0]) if args else COME_UP)
    window = result = None
    while time.monotonic() < deadline:
        try:
            window = find_window()
            result = result_label(window) if window else None
            if result is not None and result.name == "1007 kbps":
                break
        except Exception:  # the tree is still being built
            pass
        time.sleep(0.2)

    if result_box and result is not None and result.name == "1007 kbps":
        box = result.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print("%dx%d+%d+%d" % (box.width, box.height, box.x, box.y))
        return 0

    problems = []
    if window is None:
        print("atspi_check: no Quillmere window on the accessibility bus", file=sys.stderr)
        return 1
    if result is None or result.name != "1007 kbps":
        problems.append("result reads %r, expected '1007 kbps'" % (result.name if result else None))
    else:
        labels = [target.name
                  for relation in result.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(k) for k in range(relation.getNTargets()))]
        if labels != ["Average Video bitrate"]:
            problems.append("result is labelled by %r" % labels)

    buttons = sorted(node.name for node in walk(window) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    expected = sorted("%s %s" % (verb, box)
                      for verb in ("Increase", "Decrease")
                      for box in ("Video length", "CD count", "Desired movie size"))
    if buttons != expected:
        problems.append("step buttons are named %r, expected %r" % (buttons, expected))

    spins = check_tree(window, problems)
    if x11:
        check_minimised(window, problems)
    if result is not None and result.name == "1007 kbps":
        check_setting_the_length(spins, result, problems)

    for problem in problems:
        print("atspi_check: " + problem, file=sys.stderr)
    if not problems:
        print("atspi_check: the window reads as expected: the frame%s, the first result and its "
              "caption, the six step buttons, the format grouping, the spin buttons and the "
              "results of setting the length" % (" (also minimised)" if x11 else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
