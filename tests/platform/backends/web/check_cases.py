#!/usr/bin/env python3
"""Checks that every test of a browser test script is run by one of its CTest
cases: a test whose name no case's pattern matches would never run.

    check_cases.py SCRIPT PATTERN...

A name built in a loop (a template string) is checked with its ${...} parts left
out. Python's standard library only.
"""
import re
import sys

TEST = re.compile(r"^\s*test\((['\"`])((?:\\.|(?!\1).)*)\1")


def names(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = TEST.match(line)
            if m:
                name = re.sub(r"\$\{[^}]*\}", "", m.group(2))
                yield re.sub(r"\\(.)", r"\1", name)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    script, patterns = argv[1], argv[2:]
    found = list(names(script))
    if not found:
        print("%s: no test found" % script)
        return 1
    missed = [n for n in found if not any(re.search(p, n) for p in patterns)]
    for name in missed:
        print("%s: no case runs the test '%s'" % (script, name))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
