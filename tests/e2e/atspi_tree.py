"""Reads Quorvel's windows through the AT-SPI accessibility bus, as a screen reader does.

Usage: atspi_tree.py tree          prints the tree of the application named Quorvel
       atspi_tree.py report        checks that the report area is a text named "Report"
       atspi_tree.py links         checks the About box's two links and does their actions
       atspi_tree.py menus         checks that the menus and their items are named by their words
Runs with Debian's /usr/bin/python3, which has pyatspi. Exits 1 with a message on failure.
"""
import sys
import time

import pyatspi


def application(timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Quorvel":
                return app
        time.sleep(0.2)
    sys.exit("no application named Quorvel on the accessibility bus")


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def describe(node):
    states = node.getState()
    focusable = " focusable" if states.contains(pyatspi.STATE_FOCUSABLE) else ""
    found = actions(node)
    acts = f" actions {found}" if found else ""
    return f"{node.getRoleName()} {node.name!r}{focusable}{acts}"


def find(predicate, what, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        hits = [node for node, _ in walk(application()) if predicate(node)]
        if hits:
            return hits
        time.sleep(0.2)
    sys.exit(f"no {what} in the tree:\n" + tree())


def tree():
    return "\n".join("  " * depth + describe(node) for node, depth in walk(application()))


def check_report():
    texts = find(lambda n: n.getRole() == pyatspi.ROLE_TEXT, "text")
    names = [n.name for n in texts]
    if "Report" not in names:
        sys.exit(f"the texts are named {names}, none 'Report':\n" + tree())
    report = texts[names.index("Report")]
    print(f"report area: {describe(report)}, description {report.description!r}")


def check_links():
    about = find(lambda n: n.getRole() == pyatspi.ROLE_DIALOG and n.name == "About", "About box")[0]
    links = [node for node, _ in walk(about) if node.getRole() == pyatspi.ROLE_LINK]
    if len(links) != 2:
        sys.exit(f"the About box holds {len(links)} links, not 2:\n" + tree())
    for link in links:
        print(f"link: {describe(link)}")
        if not link.getState().contains(pyatspi.STATE_FOCUSABLE):
            sys.exit(f"the link {link.name!r} cannot take the focus")
        names = actions(link)
        if "Press" not in names:
            sys.exit(f"the link {link.name!r} offers the actions {names}, not Press")
        link.queryAction().doAction(names.index("Press"))


def check_menus():
    bar = find(lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR, "menu bar")[0]
    items = [node for node, _ in walk(bar) if node.getRole() == pyatspi.ROLE_MENU_ITEM]
    names = [item.name for item in items]
    print(f"menu items: {names}")
    expected = ["File", "Load File", "Refresh", "Save Report As…", "Exit", "Edit", "Find", "Next Match",
                "Previous Match", "View",
                "Fixed-Width Font", "Previous Report", "Next Report", "Help", "About", "About Qt"]
    if names != expected:
        sys.exit(f"the menu items are named {names}, not {expected}")


commands = {"tree": lambda: print(tree()), "report": check_report, "links": check_links, "menus": check_menus}
if len(sys.argv) != 2 or sys.argv[1] not in commands:
    sys.exit(__doc__)
commands[sys.argv[1]]()
