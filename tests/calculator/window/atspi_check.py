#!/usr/bin/python3
"""Reads the running program's window over AT-SPI, as a screen reader does,
and checks what it says: the first result, read as the result, and named
step buttons. Exits 0 when all holds, 1 with the reasons otherwise.

With --result-box it checks nothing else: once the result label reads the
first result, it prints the label's box on the screen as WxH+X+Y (the form
that ImageMagick's -crop takes) and exits 0.

Usage: atspi_check.py [--result-box] [seconds to wait for the window and its first result]
"""
import sys
import time

import pyatspi


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "Quillmere":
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


def main():
    args = sys.argv[1:]
    result_box = "--result-box" in args
    args = [arg for arg in args if arg != "--result-box"]
    deadline = time.monotonic() + (float(args[0]) if args else 20)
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

    for problem in problems:
        print("atspi_check: " + problem, file=sys.stderr)
    if not problems:
        print("atspi_check: first result, its caption and the six step buttons read as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
