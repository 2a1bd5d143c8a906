#!/usr/bin/python3
"""Reads the running Quorvid as a screen reader does, over the accessibility bus (AT-SPI).

    screenreader.py grid [TIMEOUT]   the fingerprint grid: a line of the three column headers,
                                     then one line per data row, its cells joined by tabs
    screenreader.py box [TIMEOUT]    the texts of the message box that is open, one per line
    screenreader.py walk [TIMEOUT]   the grid as `grid` prints it, read child by child as a
                                     screen reader walks a window; exits 1 when a child is
                                     missing, when a cell read as a child differs from the same
                                     cell read by its row and column, or when a button of the
                                     window has no name
    screenreader.py where NAME [TIMEOUT]
                                     the middle of the column header NAME on the screen: X Y
    screenreader.py follow           follows the focus as a screen reader does, until it is
                                     ended: one line for each object that takes the focus. A cell
                                     of the grid, or its editor, reads "COLUMN, row N<TAB>TEXT";
                                     the grid itself "table<TAB>NAME"; anything else
                                     "ROLE<TAB>NAME"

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


class Broken(Exception):
    """The window answered what a screen reader may never be answered."""


def the_table(app):
    for node in descendants(app):
        if node.getRole() == pyatspi.ROLE_TABLE:
            return node
    return None


def walk(app):
    found = the_table(app)
    if found is None:
        return None
    table = found.queryTable()
    rows, columns = table.nRows, table.nColumns
    # The children are the places of a grid of (rows + 1) x (columns + 1): the header row
    # first, and in each row first its number.
    if found.childCount != (rows + 1) * (columns + 1):
        raise Broken(f"the table has {found.childCount} children for {rows} rows and "
                     f"{columns} columns")
    names = []
    for i in range(found.childCount):
        child = found.getChildAtIndex(i)
        if child is None:
            raise Broken(f"child {i} of the table is missing")
        names.append(child.name)
    header = [names[c + 1] for c in range(columns)]
    if header != [table.getColumnDescription(c) for c in range(columns)]:
        raise Broken(f"the header row reads {header}")
    lines = ["\t".join(header)]
    for r in range(rows):
        cells = []
        for c in range(columns):
            cell = table.getAccessibleAt(r, c)
            if cell is None:
                raise Broken(f"no cell at row {r}, column {c}")
            child = names[(r + 1) * (columns + 1) + c + 1]
            if cell.name != child:
                raise Broken(f"row {r}, column {c} reads {cell.name!r} by its place and "
                             f"{child!r} as a child")
            cells.append(cell.name)
        lines.append("\t".join(cells))
    for node in descendants(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and not node.name:
            raise Broken("a button has no name")
    return lines


def where(name):
    def read(app):
        found = the_table(app)
        if found is None:
            return None
        for c in range(found.queryTable().nColumns):
            header = found.getChildAtIndex(c + 1)
            if header is not None and header.name == name:
                x, y, w, h = header.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                return [f"{x + w // 2} {y + h // 2}"] if w > 0 and h > 0 else None
        return None
    return read


def focused(source):
    """What a screen reader says of an object that took the focus."""
    role = source.getRole()
    parent = source.parent
    if role == pyatspi.ROLE_TABLE_CELL and parent is not None \
            and parent.getRole() == pyatspi.ROLE_TABLE:
        table = parent.queryTable()
        index = source.getIndexInParent()
        row, column = table.getRowAtIndex(index), table.getColumnAtIndex(index)
        return f"{table.getColumnDescription(column)}, row {row + 1}\t{source.name}"
    if role == pyatspi.ROLE_TABLE:
        return f"table\t{source.name}"
    node = parent
    for _ in range(3):  # the cell editor lies in the grid's viewport
        if node is None:
            break
        if node.getRole() == pyatspi.ROLE_TABLE:
            text = source.queryText()
            return f"{source.name}\t{text.getText(0, text.characterCount)}"
        node = node.parent
    return f"{source.getRoleName()}\t{source.name}"


def follow():
    def on_focus(event):
        if not event.detail1:
            return
        try:
            line = focused(event.source)
        except Exception as error:  # the object may be gone by now: the next one counts
            line = f"gone\t{type(error).__name__}"
        print(line, flush=True)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "follow":
        return follow()
    readers = {"grid": grid, "box": box, "walk": walk}
    if len(sys.argv) >= 3 and sys.argv[1] == "where":
        readers["where"] = where(sys.argv.pop(2))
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
        except Broken as broken:
            print(f"screenreader.py: {broken}", file=sys.stderr)
            return 1
        except Exception:  # the window may change or go while it is read: read it again
            pass
        if time.monotonic() > end:
            print(f"screenreader.py: no Quorvid {sys.argv[1]} on the accessibility bus",
                  file=sys.stderr)
            return 1
        time.sleep(0.2)


sys.exit(main())
