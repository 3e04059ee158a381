#!/usr/bin/env python3
"""Checks the packages a user downloads: named with the project's version,
holding the program, the README and the documents of doc/ it points to, the
licence and (but for Windows) the manual page and nothing else, and a program that runs from wherever it was unpacked,
with nothing beside it, on the example project; the Linux program shares no
library but the C library. The .deb holds the licence as Debian's copyright
file, and Debian's changelog of this version.

  check_packages.py --linux build/release
  check_packages.py --windows build/windows --runner wine
"""

import argparse
import gzip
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

# The Linux program shares the C library alone: the C++ runtime is linked in.
C_LIBRARY = re.compile(r"^(libc\.so\.[0-9]+|ld-[^/]*\.so[.0-9]*)$")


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


def source_text(name, newline=b"\n"):
    return open(os.path.join(SOURCE, name), "rb").read().replace(b"\n", newline)


def documents(folder, newline=b"\n"):
    """The documents of doc/ the README points to, as a package holds them
    in FOLDER: path -> bytes."""
    names = sorted(name for name in os.listdir(os.path.join(SOURCE, "doc")) if name.endswith(".md"))
    return {folder + name: source_text(os.path.join("doc", name), newline) for name in names}


def differences(unpacked, expected):
    """Problems with the files under `unpacked`: expected maps each path in
    it to the source's bytes it must hold (gunzipped first for a .gz)."""
    problems = []
    for path, text in expected.items():
        data = open(os.path.join(unpacked, path), "rb").read()
        if path.endswith(".gz"):
            data = gzip.decompress(data)
        if data != text:
            problems.append("%s differs from the source's" % path)
    return problems


def debian_copyright_problems(text):
    """The copyright file must hold LICENSE's copyright line and terms."""
    licence = source_text("LICENSE").decode()
    holders = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
    terms = licence.split(holders + "\n", 1)[1].strip()
    found = re.search(r"^Copyright: (.*)\nLicense: Expat\n((?: .*\n?)+)", text, re.M)
    if not found:
        return ["copyright is not in Debian's machine-readable form with an Expat licence"]
    shown = "\n".join("" if line == " ." else line[1:] for line in found.group(2).rstrip("\n").split("\n"))
    problems = []
    if found.group(1) != holders:
        problems.append("copyright names %r, LICENSE %r" % (found.group(1), holders))
    if shown != terms:
        problems.append("copyright's licence text is not LICENSE's")
    return problems


def debian_changelog_problems(data, version):
    top = gzip.decompress(data).decode().split("\n", 1)[0]
    if not top.startswith("as3embed (%s) " % version):
        return ["changelog's latest entry is %r, not version %s" % (top, version)]
    return []


def check_zip(path, version, runner, objdump):
    top = "as3embed-%s-win32/" % version
    problems = []
    with zipfile.ZipFile(path) as archive, tempfile.TemporaryDirectory() as unpacked:
        names = sorted(name for name in archive.namelist() if not name.endswith("/"))
        texts = dict(documents(top + "doc/", b"\r\n"), **{top + "README.txt": source_text("README.md", b"\r\n"),
                                                 top + "LICENSE.txt": source_text("LICENSE", b"\r\n")})
        if names != sorted([top + "as3embed.exe"] + list(texts)):
            return ["holds %s" % names]
        archive.extractall(unpacked)
        problems += differences(unpacked, texts)
        program = os.path.join(unpacked, top, "as3embed.exe")
        dump = subprocess.run([objdump, "-p", program], stdout=subprocess.PIPE, check=True).stdout
        dlls = {name.decode().lower() for name in re.findall(rb"DLL Name: (\S+)", dump)}
        if not dlls or dlls - SYSTEM_DLLS:
            problems.append("imports %s; only %s may be" % (sorted(dlls), sorted(SYSTEM_DLLS)))
        if b"(Windows CUI)" not in dump:
            problems.append("not a console program")
        problems += runs_on_the_example(runner + [program], b"\r\n")
    return problems


def shared_library_problems(program):
    """The program must need no shared library but the C library's."""
    dump = subprocess.run(["readelf", "-d", program], stdout=subprocess.PIPE, check=True).stdout.decode()
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dump)
    others = [name for name in needed if not C_LIBRARY.match(name)]
    if not needed or others:
        return ["needs %s; only the C library may be shared" % (needed or "no shared library")]
    return []


def check_tgz(path, version):
    top = "as3embed-%s-Linux/" % version
    with tarfile.open(path) as archive, tempfile.TemporaryDirectory() as unpacked:
        files = sorted(m.name for m in archive.getmembers() if not m.isdir())
        texts = {top + "share/doc/as3embed/LICENSE": source_text("LICENSE"),
                 top + "share/doc/as3embed/README.md": source_text("README.md"),
                 top + "share/man/man1/as3embed.1.gz": source_text("doc/as3embed.1")}
        texts.update(documents(top + "share/doc/as3embed/"))
        program = top + "bin/as3embed"
        if files != sorted([program] + list(texts)):
            return ["holds %s, expected %s" % (files, sorted([program] + list(texts)))]
        archive.extractall(unpacked)
        return differences(unpacked, texts) + shared_library_problems(os.path.join(unpacked, program)) + \
            runs_on_the_example([os.path.join(unpacked, program)], b"\n")


def check_deb(path, version):
    def field(name):
        return subprocess.run(["dpkg-deb", "-f", path, name], stdout=subprocess.PIPE,
                              check=True).stdout.decode().strip()
    problems = []
    if (field("Package"), field("Version")) != ("as3embed", version):
        problems.append("package %s version %s" % (field("Package"), field("Version")))
    depends = [d.split("(")[0].strip() for d in field("Depends").split(",")]
    if depends != ["libc6"]:
        problems.append("depends on %r; the C library alone is shared" % field("Depends"))
    if field("Maintainer") != "as3embed developers <as3embed-devel@example.org>":
        problems.append("maintainer %r" % field("Maintainer"))
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["dpkg-deb", "-x", path, unpacked], check=True)
        files = sorted(os.path.relpath(os.path.join(d, f), unpacked)
                       for d, _, fs in os.walk(unpacked) for f in fs)
        doc = "usr/share/doc/as3embed/"
        texts = {doc + "README.md": source_text("README.md"),
                 "usr/share/man/man1/as3embed.1.gz": source_text("doc/as3embed.1")}
        texts.update(documents(doc))
        program = "usr/bin/as3embed"
        expected = sorted([program, doc + "copyright", doc + "changelog.gz"] + list(texts))
        if files != expected:
            return problems + ["holds %s, expected %s" % (files, expected)]
        problems += differences(unpacked, texts)
        problems += debian_copyright_problems(open(os.path.join(unpacked, doc + "copyright")).read())
        problems += debian_changelog_problems(open(os.path.join(unpacked, doc + "changelog.gz"), "rb").read(),
                                              version)
        problems += shared_library_problems(os.path.join(unpacked, program))
        return problems + runs_on_the_example([os.path.join(unpacked, program)], b"\n")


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
