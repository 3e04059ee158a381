#!/usr/bin/env python3
"""Run the compiled demo SWF headless and check what it reports.

For each row of RUNS and each compiler (the Flex SDK's mxmlc, the Royale
compiler): copy the row's assets and examples/demo/Main.as to a temporary
folder, run as3embed there, compile (keeping trace()), then play the SWF
with the Ruffle web player (npm @ruffle-rs/ruffle) in headless Chromium, from
a web server on 127.0.0.1. The page sends every console line back to that
server. Main.as traces, per picture, its size and two pixels and, per sound,
whether a Sound came back and its length; these lines must be exactly the
ones the assets call for.

Usage: python3 tests/compiler/run_swf.py --as3embed PATH [--require] [--screenshot DIR]
Exit status: 0 all rows pass, 1 a row failed (or a tool is missing while
required: --require or env CI set), 77 skipped for want of a tool.
Needs: java, npm, chromium (Debian package `chromium`).
"""
import argparse
import concurrent.futures
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "examples"))

import compilers  # noqa: E402
import flex_sdk  # noqa: E402
import game_assets  # noqa: E402
import png  # noqa: E402
import swf  # noqa: E402

SRC = compilers.DEMO_ASSETS

RUFFLE_PACKAGE = "@ruffle-rs/ruffle@0.6.0"
PAGE_GUARD = 120  # seconds: only a guard against a page that never ends

# Row: name, files (path in the temporary folder -> file of examples/demo/data),
# pictures and sounds (asset name -> file) that the SWF must report; or the
# game-like fixture of game_assets.py.
GAME = "game"
RUNS = [
    ("the demo folder as committed",
     {"data/hero.png": "hero.png", "data/tile_2.png": "tile_2.png", "data/jump.mp3": "jump.mp3",
      "data/readme.txt": "readme.txt"},
     {"hero": "hero.png", "tile_2": "tile_2.png"}, {"jump": "jump.mp3"}),
    # "" is a legal Dictionary key: the picture must come back under it.
    ("empty picture name and two sounds",
     {"data/.png": "tile_2.png", "data/jump.mp3": "jump.mp3", "data/land.mp3": "jump.mp3"},
     {"": "tile_2.png"}, {"jump": "jump.mp3", "land": "jump.mp3"}),
    # A sprite and its sound of one name: both come back, each under the name.
    ("a picture and a sound of one name",
     {"data/jet.png": "hero.png", "data/jet.mp3": "jump.mp3"}, {"jet": "hero.png"}, {"jet": "jump.mp3"}),
    ("the game-like folder", GAME, None, None),
]

PAGE = """<!doctype html>
<html><body><div id="stage"></div>
<script>
// Send each console line to the test server, one request after another so
// that they arrive in order. Ruffle styles its lines with %c: drop the
// markers and the CSS arguments they consume.
let queue = Promise.resolve();
function send(kind, args) {
  args = Array.from(args);
  let text = args.map(String).join(" ");
  if (typeof args[0] === "string" && args[0].includes("%c")) {
    const n = args[0].split("%c").length - 1;
    text = [args[0].replaceAll("%c", "")].concat(args.slice(1 + n).map(String)).join(" ");
  }
  queue = queue.then(() => fetch("/log", {method: "POST", body: kind + "\\t" + text})).catch(() => {});
}
for (const k of ["log", "info", "warn", "error", "debug"]) {
  const orig = console[k].bind(console);
  console[k] = function () { send(k, arguments); orig.apply(null, arguments); };
}
window.addEventListener("error", e => send("pageerror", [e.message]));
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
                              logLevel: "info", letterbox: "off", publicPath: "/ruffle/"};
</script>
<script src="/ruffle/ruffle.js"></script>
<script>
window.addEventListener("load", () => {
  const player = window.RufflePlayer.newest().createPlayer();
  player.style.width = "400px";
  player.style.height = "300px";
  document.getElementById("stage").appendChild(player);
  player.load({url: "/out.swf"}).catch(e => send("pageerror", ["load failed: " + e]));
});
</script>
</body></html>
"""

# The lines that Main.as traces, in its words.
TRACE = re.compile(r"(as3embed demo: \d+ assets|pic .* \d+x\d+ [0-9a-f]+ [0-9a-f]+|snd .* (true|false) \d+|end)$")


class Unavailable(Exception):
    pass


def ruffle_dir():
    cache = flex_sdk.cache_dir_for("ruffle", "AS3EMBED_RUFFLE_CACHE")
    pkg = os.path.join(cache, "node_modules", "@ruffle-rs", "ruffle")
    if not os.path.isfile(os.path.join(pkg, "ruffle.js")):
        try:
            flex_sdk.npm_install(cache, RUFFLE_PACKAGE)
        except flex_sdk.Unavailable as e:
            raise Unavailable(str(e))
        if not os.path.isfile(os.path.join(pkg, "ruffle.js")):
            raise Unavailable("npm installed %s, but %s has no ruffle.js" % (RUFFLE_PACKAGE, pkg))
    return pkg


def chromium_path():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise Unavailable("chromium is not installed (apt-get install -y chromium)")


def expected_lines(pics, snds, lengths):
    """PICS and SNDS: asset name -> path of its file; LENGTHS: sound name ->
    its length in milliseconds."""
    lines = []
    for name, path in pics.items():
        with open(path, "rb") as f:
            image = png.decode(f.read())
        argb = []
        for x, y in ((0, 0), (image.width >> 1, image.height >> 1)):
            r, g, b, a = image.rows[y][x]
            argb.append("%x" % ((a << 24) | (r << 16) | (g << 8) | b))
        lines.append("pic %s %dx%d %s %s" % (name, image.width, image.height, argb[0], argb[1]))
    for name in snds:
        lines.append("snd %s true %d" % (name, lengths[name]))
    # Main.as sorts with Array.sort(): by UTF-16 code units, which for these
    # ASCII lines is Python's order.
    lines.sort()
    return ["as3embed demo: %d assets" % len(lines)] + lines + ["end"]


def sound_lengths(swf_path, compiler, pics, snds):
    """Sound name -> the length in milliseconds that Sound.length must give
    for it: the samples its DefineSound holds, at its rate (check_compile.py
    checks that the tag holds the MP3 file's frames)."""
    movie = swf.read(swf_path)
    symbols = movie.symbols()
    sounds = {s.id: s for s in movie.sounds()}
    lengths = {}
    for name in snds:
        field = compilers.field_name(name, "mp3", pics)
        symbol = compiler.symbol_of(symbols, field, name + ".mp3")
        sound = sounds.get(symbols.get(symbol))
        if sound is None or sound.sample_count == 0:
            raise RuntimeError("the SWF holds no samples for %s.mp3" % name)
        lengths[name] = round(sound.sample_count * 1000 / SWF_RATES[sound.rate])
    return lengths


SWF_RATES = (5512.5, 11025, 22050, 44100)


class Collector(http.server.SimpleHTTPRequestHandler):
    """Serves the web root; POST /log appends a console line."""
    lines = None
    done = None

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        kind, _, text = body.partition("\t")
        self.lines.append((kind, text))
        m = TRACE.search(text)
        if kind == "pageerror" or "panic" in text.lower() or (m and m.group(1) == "end"):
            self.done.set()
        self.send_response(204)
        self.end_headers()

    def guess_type(self, path):
        return "application/wasm" if path.endswith(".wasm") else super().guess_type(path)

    def log_message(self, *args):
        pass


def chromium_command(chromium, profile, url, extra=()):
    cmd = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--user-data-dir=" + profile, "--window-size=500,400"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    return cmd + list(extra) + [url]


def play(chromium, webroot, screenshot=None):
    """Open the page; return the console lines as (kind, text) once the SWF
    traced "end" (or failed). Raises RuntimeError if it never did."""
    lines, done = [], threading.Event()
    handler = type("Handler", (Collector,), {"lines": lines, "done": done})

    def make(*a, **kw):
        return handler(*a, directory=webroot, **kw)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    profile = tempfile.mkdtemp(prefix="as3embed-chromium-")
    try:
        proc = subprocess.Popen(chromium_command(chromium, profile, url), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            finished = done.wait(PAGE_GUARD)
        finally:
            stop(proc)
        if not finished:
            raise RuntimeError("the page sent no \"end\" line in %d s" % PAGE_GUARD)
        result = list(lines)
        if screenshot:
            # A second, self-ending run that keeps a picture for a person.
            # --virtual-time-budget lets the page run before the shot.
            subprocess.run(chromium_command(chromium, profile, url,
                                            ["--virtual-time-budget=15000", "--screenshot=" + screenshot]),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=PAGE_GUARD)
        return result
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def stop(proc):
    """End the Chromium that play() started, with the helpers in its group."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, 15)
        except ProcessLookupError:
            pass
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()


def run_row(row, compiler, as3embed, chromium, ruffle, screenshot_dir):
    name, files, pics, snds = row
    work = tempfile.mkdtemp(prefix="as3embed-run-")
    try:
        if files == GAME:
            compilers.make_project(work, {})
            pics, snds = game_assets.write(work)
        else:
            compilers.make_project(work, files)
            pics = {n: os.path.join(SRC, f) for n, f in pics.items()}
            snds = {n: os.path.join(SRC, f) for n, f in snds.items()}
        gen = subprocess.run([as3embed], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=60)
        if gen.returncode != 0 or not os.path.isfile(os.path.join(work, "xData.as")):
            return False, "as3embed exited %d without a usable xData.as" % gen.returncode
        ok, output, took = compiler.compile(work, extra=["-omit-trace-statements=false"])
        if not ok:
            return False, "did not compile: " + output.strip().splitlines()[-1]
        webroot = os.path.join(work, "web")
        os.makedirs(webroot)
        shutil.copyfile(os.path.join(work, "out.swf"), os.path.join(webroot, "out.swf"))
        os.symlink(ruffle, os.path.join(webroot, "ruffle"))
        with open(os.path.join(webroot, "index.html"), "w") as f:
            f.write(PAGE)
        shot = None
        if screenshot_dir:
            os.makedirs(screenshot_dir, exist_ok=True)
            shot = os.path.join(os.path.abspath(screenshot_dir),
                                re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_") + "_" + compiler.key + ".png")
        try:
            console = play(chromium, webroot, shot)
        except RuntimeError as e:
            return False, str(e)
        errors = [t for k, t in console if k == "pageerror" or "panic" in t.lower()]
        traced = [m.group(1) for m in (TRACE.search(t) for k, t in console) if m]
        try:
            want = expected_lines(pics, snds, sound_lengths(os.path.join(work, "out.swf"), compiler, pics, snds))
        except (RuntimeError, swf.SwfError) as e:
            return False, str(e)
        if errors:
            return False, "page error: " + errors[0]
        if traced != want:
            return False, "traced %r, expected %r" % (traced, want)
        detail = "traced: " + " | ".join(traced)
        if shot:
            detail += "\n    screenshot: " + shot
        return True, detail
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--as3embed", dest="as3embed_opt", metavar="PATH")
    ap.add_argument("as3embed", nargs="?")
    ap.add_argument("--require", action="store_true")
    ap.add_argument("--screenshot", metavar="DIR", help="also keep a screenshot per row in DIR")
    args = ap.parse_args()
    exe = args.as3embed_opt or args.as3embed
    if not exe:
        ap.error("the path of as3embed is needed")
    exe = os.path.abspath(exe)
    try:
        found, _ = compilers.ensure_all()
        chromium = chromium_path()
        ruffle = ruffle_dir()
    except (flex_sdk.Unavailable, Unavailable) as e:
        return compilers.unavailable("cannot run SWF files here: %s" % e, args.require, len(RUNS))
    # A few rows at once, each its own compile, web server and Chromium.
    start = time.monotonic()
    runs = [(row, compiler) for row in RUNS for compiler in found]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda run: run_row(run[0], run[1], exe, chromium, ruffle, args.screenshot), runs))
    passed = failed = 0
    for (row, compiler), (ok, detail) in zip(runs, results):
        print("%s %s, %s\n    %s" % ("PASS" if ok else "FAIL", row[0], compiler.title, detail))
        passed += ok
        failed += not ok
    print("run_swf: %d rows x %d compilers in %.1f s" % (len(RUNS), len(found), time.monotonic() - start))
    print("run_swf: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
