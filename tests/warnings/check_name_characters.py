#!/usr/bin/env python3
"""Check that warnings/name_characters.cpp is what tools/NameCharacters.java
writes with the Java on this machine: the table must follow the Unicode
version of the Java the compilers run on.

Exit status: 0 the same, 1 it differs (or java is missing while CI is set),
77 skipped for want of java.
"""
import os
import shutil
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(REPO, "warnings", "name_characters.cpp")


def main():
    if shutil.which("java") is None:
        print("java is not installed, so the table cannot be checked")
        if os.environ.get("CI"):
            return 1
        print("SKIPPED")
        return 77
    made = subprocess.run(["java", os.path.join(REPO, "tools", "NameCharacters.java")],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    if made.returncode != 0:
        print("tools/NameCharacters.java failed:\n" + made.stderr)
        return 1
    with open(TABLE) as f:
        committed = f.read()
    if made.stdout != committed:
        print("warnings/name_characters.cpp is not what this Java gives (%s); run\n"
              "  java tools/NameCharacters.java > warnings/name_characters.cpp"
              % made.stdout.splitlines()[0])
        return 1
    print("warnings/name_characters.cpp is current: " + committed.splitlines()[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
