#!/usr/bin/env python3
"""Prints the id of every end-to-end case (test_cli.CommandLine.test_...),
one a line, for the test runner to register each by name."""

import os
import sys
import unittest


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item.id()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    suite = unittest.defaultTestLoader.discover(here, pattern="test_*.py", top_level_dir=here)
    ids = list(cases(suite))
    broken = [i for i in ids if i.startswith("unittest.loader.")]
    if broken:
        # A script that does not import: unittest stands a failing case in.
        unittest.TextTestRunner(stream=sys.stderr).run(suite)
        return 1
    for case_id in ids:
        print(case_id)
    return 0


if __name__ == "__main__":
    sys.exit(main())
