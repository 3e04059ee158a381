#!/usr/bin/env python3
"""Checks the packages a user downloads: named with the project's version,
holding the program and the README and nothing else, and a program that runs
from wherever it was unpacked, with nothing beside it, on the example project.

  check_packages.py --linux build/release
  check_packages.py --windows build/windows --runner wine
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

# What Windows itself provides; a DLL of the compiler's would have to be
# shipped beside the program.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def project_version():
    text = open(os.path.join(SOURCE, "CMakeLists.txt")).read()
    return re.search(r"project\(as3embed VERSION ([0-9.]+)", text).group(1)


def runs_on_the_example(command, newline):
    """Problems with `command` run in a copy of the example project."""
    with tempfile.TemporaryDirectory(prefix="as3embed-package-") as root:
        project = os.path.join(root, "demo")
        shutil.copytree(os.path.join(SOURCE, "examples", "demo"), project,
                        ignore=shutil.ignore_patterns("xData.as", "*.swf"))
        env = dict(os.environ)
        env.pop("WINEPATH", None)  # Wine must find no DLL of the compiler's
        result = subprocess.run(command, cwd=project, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        golden = open(os.path.join(HERE, "golden", "two_pictures_one_sound.as"), "rb").read()
        expected_out = b".\n..\nhero.png\njump.mp3\nreadme.txt\ntile_2.png\n"
        got = open(os.path.join(project, "xData.as"), "rb").read() \
            if os.path.isfile(os.path.join(project, "xData.as")) else None
        expected = (0, expected_out.replace(b"\n", newline), b"", golden.replace(b"\n", newline))
        if (result.returncode, result.stdout, result.stderr, got) != expected:
            return ["%s: status %d, stdout %r, stderr %r, xData.as %r"
                    % (" ".join(command), result.returncode, result.stdout, result.stderr, got)]
        return []


def readme(newline):
    return open(os.path.join(SOURCE, "README.md"), "rb").read().replace(b"\n", newline)


def check_zip(path, version, runner, objdump):
    top = "as3embed-%s-win32/" % version
    problems = []
    with zipfile.ZipFile(path) as archive, tempfile.TemporaryDirectory() as unpacked:
        names = sorted(archive.namelist())
        if names != [top + "README.txt", top + "as3embed.exe"]:
            return ["holds %s" % names]
        if archive.read(top + "README.txt") != readme(b"\r\n"):
            problems.append("README.txt is not README.md with CR LF")
        archive.extractall(unpacked)
        program = os.path.join(unpacked, top, "as3embed.exe")
        dump = subprocess.run([objdump, "-p", program], stdout=subprocess.PIPE, check=True).stdout
        dlls = {name.decode().lower() for name in re.findall(rb"DLL Name: (\S+)", dump)}
        if not dlls or dlls - SYSTEM_DLLS:
            problems.append("imports %s; only %s may be" % (sorted(dlls), sorted(SYSTEM_DLLS)))
        if b"(Windows CUI)" not in dump:
            problems.append("not a console program")
        problems += runs_on_the_example(runner + [program], b"\r\n")
    return problems


def check_tgz(path, version):
    top = "as3embed-%s-Linux/" % version
    with tarfile.open(path) as archive, tempfile.TemporaryDirectory() as unpacked:
        files = sorted(m.name for m in archive.getmembers() if not m.isdir())
        expected = [top + "bin/as3embed", top + "share/doc/as3embed/README.md"]
        if files != expected:
            return ["holds %s, expected %s" % (files, expected)]
        archive.extractall(unpacked)
        problems = []
        if open(os.path.join(unpacked, expected[1]), "rb").read() != readme(b"\n"):
            problems.append("README.md differs from the source's")
        return problems + runs_on_the_example([os.path.join(unpacked, expected[0])], b"\n")


def check_deb(path, version):
    def field(name):
        return subprocess.run(["dpkg-deb", "-f", path, name], stdout=subprocess.PIPE,
                              check=True).stdout.decode().strip()
    problems = []
    if (field("Package"), field("Version")) != ("as3embed", version):
        problems.append("package %s version %s" % (field("Package"), field("Version")))
    if "libstdc++6" not in field("Depends"):
        problems.append("depends on %r" % field("Depends"))
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["dpkg-deb", "-x", path, unpacked], check=True)
        files = sorted(os.path.relpath(os.path.join(d, f), unpacked)
                       for d, _, fs in os.walk(unpacked) for f in fs)
        expected = ["usr/bin/as3embed", "usr/share/doc/as3embed/README.md"]
        if files != expected:
            return problems + ["holds %s, expected %s" % (files, expected)]
        return problems + runs_on_the_example([os.path.join(unpacked, expected[0])], b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linux", metavar="BUILD", help="the build that made the Linux packages")
    parser.add_argument("--windows", metavar="BUILD", help="the build that made the .zip")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--runner", nargs=argparse.REMAINDER, default=[],
                        help="the command the Windows program runs under, to the end of the line")
    options = parser.parse_args()
    version = project_version()

    checks = []
    if options.linux:
        arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                              check=True).stdout.decode().strip()
        checks.append((os.path.join(options.linux, "as3embed-%s-Linux.tar.gz" % version),
                       lambda path: check_tgz(path, version)))
        checks.append((os.path.join(options.linux, "as3embed_%s_%s.deb" % (version, arch)),
                       lambda path: check_deb(path, version)))
    if options.windows:
        checks.append((os.path.join(options.windows, "as3embed-%s-win32.zip" % version),
                       lambda path: check_zip(path, version, options.runner, options.objdump)))
    if not checks:
        parser.error("name a build with --linux or --windows")

    failed = 0
    for path, check in checks:
        problems = check(path) if os.path.isfile(path) else ["no such package"]
        print("%s  %s" % ("FAIL" if problems else "ok  ", path))
        for problem in problems:
            print("      " + problem)
        failed += bool(problems)
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
