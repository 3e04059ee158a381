#!/usr/bin/env python3
"""Checks what the end of a test run says about skipped tests: CTest runs,
in a folder of its own, a test that skips the way the checks do, one that
passes with a table case left out ("SKIP  CASE") and one that says why it
skips on the line before "SKIPPED"; its post-test command (the one the
build's CTestCustom.cmake gives) must name exactly the skipped tests, each
with its reason, after CTest's list of the tests that did not run: from the
JUnit results the test presets ask for, and, in a later run by hand of one
test without them, from CTest's log (not from the earlier results).

  check_skip_report.py --ctest PATH
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

TESTS = [
    ("skips_with_reason", "print('not installed: vim, emacs; SKIPPED'); raise SystemExit(77)", True),
    ("passes_with_a_case_left_out", "print('SKIP  a case: for windows only'); print('ok')", False),
    ("skips_after_its_reason", "print('java is not installed'); print('SKIPPED'); raise SystemExit(77)", True),
]


def cmake_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ctest", required=True)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="as3embed-skips-") as build:
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
            for name, code, _ in TESTS:
                f.write("add_test(%s %s -c %s)\n" % (name, cmake_string(sys.executable), cmake_string(code)))
                f.write("set_tests_properties(%s PROPERTIES SKIP_RETURN_CODE 77)\n" % name)
        with open(os.path.join(HERE, "CTestCustom.cmake.in")) as f:
            custom = f.read()
        for variable, value in (("Python3_EXECUTABLE", sys.executable), ("CMAKE_CURRENT_SOURCE_DIR", HERE),
                                ("CMAKE_BINARY_DIR", build)):
            custom = custom.replace("@%s@" % variable, value)
        with open(os.path.join(build, "CTestCustom.cmake"), "w") as f:
            f.write(custom)
        # As the test presets run it, with JUnit results.
        first = subprocess.run([options.ctest, "--output-junit", "Testing/results.xml"], cwd=build,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        # Then by hand, one test alone: the results left are an earlier run's.
        second = subprocess.run([options.ctest, "-R", "skips_with_reason"], cwd=build,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    problems = []
    for run, result, wanted in (
            ("the presets' run", first, ["  skips_with_reason: not installed: vim, emacs",
                                         "  skips_after_its_reason: java is not installed"]),
            ("a run by hand of one test", second, ["  skips_with_reason: not installed: vim, emacs"])):
        print(result.stdout)
        output = result.stdout
        if result.returncode != 0:
            problems.append("%s: ctest ended with status %d" % (run, result.returncode))
        start = output.find("Skipped (CTest lists them")
        report = output[start:].splitlines()[1:] if start >= 0 else []
        if [line for line in report if line.startswith("  ")] != wanted:
            problems.append("%s: the report says %r, not %r" % (run, report, wanted))
        listed = output.find("The following tests did not run")
        if listed < 0 or start < listed:
            problems.append("%s: the report does not follow CTest's list of the tests that did not run" % run)
    for problem in problems:
        print(problem)
    print("check_skip_report: %s" % ("FAILED" if problems else "the end of the run names each skip and why"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
