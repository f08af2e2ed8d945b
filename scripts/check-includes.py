"""The include checks of scripts/check.sh, over the files named on standard input (paths from
the tree's root, which is the working folder):

- every #include "..." keeps the layers written in scripts/layers.txt (folders, and the odd file
  that is its folder's exception);
- no two units (a .hpp and its .cpp) include each other, however long the way round;
- asio comes in through app/intake/Asio.hpp only, so every unit configures it alike.

Stops at the first breach, saying where it is and what to do; exits 1 then, 0 when all hold."""
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r'^Q[A-Za-z0-9]*(/|$)')
ASIO_HOME = "app/intake/Asio.hpp"


def fail(message):
    print(f"check: {message}", file=sys.stderr)
    sys.exit(1)


FILE_NAME = re.compile(r'^[^/!]([^/]*/)*[^/]+\.(hpp|cpp|h|cc)$')


def named_well(word):
    """A folder ("app/model/") or one file ("app/model/AppModel.hpp"), the exception of its line."""
    return (word.endswith("/") and word.rstrip("/") != "") or FILE_NAME.match(word) is not None


def read_layers(path):
    rules = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            folder, *targets = words
            no_qt = "no-Qt" in targets
            targets = [t for t in targets if t != "no-Qt"]
            if not named_well(folder) or any(not named_well(t.lstrip("!")) for t in targets):
                fail(f"{path}:{number}: a folder ends with '/', a file with its extension: {line.strip()}")
            rules[folder] = (targets, no_qt, number)
    return rules


def longest(prefixes, path):
    found = [p for p in prefixes if path.startswith(p.lstrip("!"))]
    return max(found, key=lambda p: len(p.lstrip("!")), default=None)


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1) == '"', match.group(2)


def unit_of(path):
    return path.rsplit(".", 1)[0]


def find_cycle(edges):
    """One cycle of the graph as a list of units (first == last), or None."""
    state = {}
    for start in sorted(edges):
        if start in state:
            continue
        stack = [(start, iter(sorted(edges[start])))]
        path = [start]
        state[start] = "open"
        while stack:
            node, following = stack[-1]
            step = next(following, None)
            if step is None:
                state[node] = "done"
                stack.pop()
                path.pop()
            elif state.get(step) == "open":
                return path[path.index(step):] + [step]
            elif step not in state and step in edges:
                state[step] = "open"
                stack.append((step, iter(sorted(edges[step]))))
                path.append(step)
    return None


def main():
    layers_file = sys.argv[1]
    rules = read_layers(layers_file)
    files = sorted(set(line.strip() for line in sys.stdin if line.strip()))
    units = {unit_of(f) for f in files}
    edges = {}
    for path in files:
        folder = longest(list(rules), path)
        if folder is None:
            fail(f"{path}: its folder has no line in {layers_file}; add one naming what it may include")
        targets, no_qt, rule_line = rules[folder]
        rule = f"{layers_file}:{rule_line}: {folder} may include {' '.join(targets)}"
        for number, quoted, header in includes_of(path):
            where = f"{path}:{number}"
            if not quoted:
                if header == "asio.hpp" and path != ASIO_HOME:
                    fail(f"{where}: includes <asio.hpp>; include \"{ASIO_HOME}\" instead, which configures "
                         "asio the same way for every unit")
                if no_qt and QT_HEADER.match(header):
                    fail(f"{where}: includes the Qt header <{header}>, but {folder} is plain C++ ({rule}, "
                         "no Qt); move the code that needs Qt to a Qt module")
                continue
            if header.endswith(".moc"):
                # moc's output for a file's own Q_OBJECT classes, made beside it in the build.
                continue
            allowed = longest(targets, header)
            if allowed is None or allowed.startswith("!"):
                fail(f"{where}: includes \"{header}\", which its layer may not ({rule}); move the code "
                     "to a layer both may use, or hand it in from above (an interface or a callback)")
            target = unit_of(header)
            if target in units and target != unit_of(path):
                edges.setdefault(unit_of(path), set()).add(target)
    cycle = find_cycle(edges)
    if cycle:
        fail("these units include each other: " + " -> ".join(cycle) +
             "; move what both need into a unit of its own, or let one declare what it needs of the other")


main()
