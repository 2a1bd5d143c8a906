#!/usr/bin/python3
"""Reads the running Quorvid as a screen reader does, over the accessibility bus (AT-SPI).

    screenreader.py grid [TIMEOUT]   the fingerprint grid: a line of the three column headers,
                                     then one line per data row, its cells joined by tabs
    screenreader.py box [TIMEOUT]    the texts of the message box that is open, one per line

Waits up to TIMEOUT seconds (default 20) for what it reads to be there; exits 1 when it is not.
"""
import sys
import time

import pyatspi


def descendants(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Quorvid":
            return app
    return None


def grid(app):
    for node in descendants(app):
        if node.getRole() == pyatspi.ROLE_TABLE:
            table = node.queryTable()
            lines = ["\t".join(table.getColumnDescription(c) for c in range(table.nColumns))]
            for r in range(table.nRows):
                lines.append("\t".join(table.getAccessibleAt(r, c).name
                                       for c in range(table.nColumns)))
            return lines
    return None


def box(app):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) \
                and window.getState().contains(pyatspi.STATE_SHOWING):
            return [node.name for node in descendants(window)
                    if node.getRole() == pyatspi.ROLE_LABEL and node.name]
    return None


def main():
    readers = {"grid": grid, "box": box}
    if len(sys.argv) < 2 or sys.argv[1] not in readers:
        print(__doc__, file=sys.stderr)
        return 2
    read = readers[sys.argv[1]]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    end = time.monotonic() + timeout
    while True:
        try:
            app = program()
            lines = read(app) if app is not None else None
            if lines is not None:
                print("\n".join(lines))
                return 0
        except Exception:  # the window may change or go while it is read: read it again
            pass
        if time.monotonic() > end:
            print(f"screenreader.py: no Quorvid {sys.argv[1]} on the accessibility bus",
                  file=sys.stderr)
            return 1
        time.sleep(0.2)


sys.exit(main())
