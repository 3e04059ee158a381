"""The two ActionScript 3 compiler families the class is checked with: the
Flex SDK's mxmlc and the Royale compiler, as one record each.

Both are installed from npm into caches outside the tree (flex_sdk.py,
royale.py); ensure_all() installs what is missing and raises
flex_sdk.Unavailable when it cannot.
"""
import os
import shutil

import flex_sdk
import royale

DEMO = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                    "examples", "demo")
DEMO_ASSETS = os.path.join(DEMO, "data")
SOUND_FIELD_SUFFIX = "$mp3"


def field_name(name, kind, pictures):
    """The field xData declares for the asset NAME of KIND ("png" or "mp3"):
    embed_NAME, and embed_NAME$mp3 for a sound named like one of PICTURES."""
    return "embed_" + name + (SOUND_FIELD_SUFFIX if kind == "mp3" and name in pictures else "")


def make_project(work, files):
    """Fills the folder WORK as a project: FILES maps each path in it to a
    file of the demo's assets; the demo's Main.as goes beside them."""
    for dest, src in files.items():
        path = os.path.join(work, dest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(os.path.join(DEMO_ASSETS, src), path)
    shutil.copyfile(os.path.join(DEMO, "Main.as"), os.path.join(work, "Main.as"))


def unavailable(reason, require, rows):
    """What a check does when its tools are missing: fails (1) in CI or with
    --require, else reports that none of its ROWS ran and is skipped."""
    print(reason)
    if require or os.environ.get("CI"):
        return 1
    print("SKIPPED: none of the %d rows ran (set CI or pass --require to fail instead)" % rows)
    return flex_sdk.SKIP_CODE


class Compiler:
    """key: "flex" or "royale"; title: what the warnings call it."""

    def __init__(self, key, title, command, symbol_of, copies_assets):
        self.key = key
        self.title = title
        self._command = command
        self._symbol_of = symbol_of
        # Whether the SWF may hold unreferenced copies of the assets.
        self.copies_assets = copies_assets

    def compile(self, workdir, main="Main.as", output="out.swf", extra=()):
        """Compile WORKDIR/MAIN. Returns (ok, compiler output, seconds)."""
        return flex_sdk.run_compiler(self._command(main, output, list(extra)), workdir, output)

    def symbol_of(self, symbols, field, file_name):
        """The name, among SYMBOLS (the SWF's class names), of the class this
        compiler made for the asset FILE_NAME (as data/FILE_NAME) embedded in
        FIELD of xData, or None."""
        return self._symbol_of(symbols, field, file_name)


def flex_symbol(symbols, field, file_name):
    name = "xData_" + field
    return name if name in symbols else None


def royale_symbol(symbols, field, file_name):
    # FILE_NAME with '.' read as '_', then '$' and a hash of the asset.
    stem = file_name.replace(".", "_")
    found = [s for s in symbols if "$" in s and s.rsplit("$", 1)[0] == stem]
    return found[0] if len(found) == 1 else None


def parallel_compiles():
    """How many compiles to run at once: each is a Java process that keeps
    a core or more busy."""
    return max(1, min(8, ((os.cpu_count() or 2) + 1) // 2))


def ensure_all():
    """Return ([flex, royale], a line telling where they are). Raises
    flex_sdk.Unavailable."""
    flex_root, flex_took = flex_sdk.ensure()
    royale_root, royale_took = royale.ensure()
    found = [
        Compiler("flex", "the Flex SDK's mxmlc",
                 lambda main, output, extra: flex_sdk.mxmlc_command(flex_root, main, output, extra),
                 flex_symbol, False),
        Compiler("royale", "the Royale compiler",
                 lambda main, output, extra: royale.mxmlc_command(royale_root, flex_root, main, output, extra),
                 royale_symbol, True),
    ]
    said = []
    for what, root, took in (("Flex SDK", flex_root, flex_took), ("Royale", royale_root, royale_took)):
        said.append("%s %s in %s" % (what, "already installed" if took is None else "installed in %.1f s" % took,
                                     root))
    return found, "; ".join(said)
