#!/usr/bin/env python3
"""Builds the demo as its editor projects say, and a project laid out as
src/Main.as with src/data/, with the real compilers:

- VS Code (examples/demo/.vscode/tasks.json): the build task and the task it
  depends on run as VS Code runs them (commands, folders, environment, with
  ${workspaceFolder} and ${env:...}), in the C locale with an asset named
  outside ASCII; the SWF holds every asset. With a bad name, each task's
  problem matcher takes its lines: as3embed's warning at the asset's file,
  line 1, and the compiler's error in xData.as.
- FlashDevelop (examples/demo/demo.as3proj): its pre-build command runs in
  the project's folder, then its main class is compiled with its source path
  to its output; the SWF holds every asset.
- The README's own: its ActionScript compiles over the demo's assets with
  both compilers, and its VS Code task is the one of tasks.json.
- The src/ layout, with both compilers: the tool run in src/ compiles; run
  in the project's folder over data/ there, the class is off the source path
  and the compile fails with "undefined property xData"; with that folder
  added to the source path it compiles.

Neither editor runs here: their files are read as they read them. Both
files are checked for form (JSON with comments, XML) whatever is installed.

  check_editor_projects.py --as3embed PATH [--require]

Exit status 0 when all holds, 1 when not, 77 (skipped) when Java or the
compilers are missing, unless CI is set or --require given.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, HERE)
import compilers  # noqa: E402
import flex_sdk  # noqa: E402
import swf  # noqa: E402

DEMO = compilers.DEMO
TASKS = os.path.join(DEMO, ".vscode", "tasks.json")
PROJECT = os.path.join(DEMO, "demo.as3proj")
DEMO_ASSETS = ["hero", "jump", "tile_2"]
README = os.path.join(os.path.dirname(os.path.dirname(HERE)), "README.md")


def readme_block(language):
    """The README's first code block of LANGUAGE (None: a block with no language
    whose text starts with "{")."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    for found, body in re.findall(r"(?m)^```(\w*)\n(.*?)^```", text, re.S):
        if found == (language or "") and (language or body.startswith("{")):
            return body
    return None


def without_comments(text):
    """JSON with comments (as VS Code reads tasks.json) made plain JSON: the
    // comments outside strings dropped."""
    return re.sub(r'("(?:\\.|[^"\\])*")|//[^\n]*', lambda m: m.group(1) or "", text)


def read_tasks():
    with open(TASKS, encoding="utf-8") as f:
        tasks = json.loads(without_comments(f.read()))["tasks"]
    return {task["label"]: task for task in tasks}


def read_project():
    return ElementTree.parse(PROJECT).getroot()


def form_problems():
    """Whether each file reads as its editor reads it, and says what the
    checks below use."""
    problems = []
    try:
        tasks = read_tasks()
        if set(tasks) != {"as3embed", "build"} or tasks["build"].get("dependsOn") != "as3embed":
            problems.append("tasks.json: the build task must depend on the as3embed task: %s" % sorted(tasks))
        elif tasks["build"].get("group", {}).get("isDefault") is not True:
            problems.append("tasks.json: the build task is not the default build")
    except (ValueError, KeyError) as e:
        problems.append("tasks.json does not read as VS Code's tasks: %s" % e)
    try:
        root = read_project()
        if root.findtext("preBuildCommand", "").split()[:1] != ["as3embed"]:
            problems.append("demo.as3proj: the pre-build command does not run as3embed")
        if not root.findall("classpaths/class") or not root.findall("compileTargets/compile"):
            problems.append("demo.as3proj: no source path or no main class")
    except ElementTree.ParseError as e:
        problems.append("demo.as3proj is not well-formed XML: %s" % e)
    return problems


def copy_demo(work, extra_assets=()):
    project = os.path.join(work, "demo")
    shutil.copytree(DEMO, project, ignore=shutil.ignore_patterns("xData.as", "*.swf", "Makefile", "build.xml"))
    for source, name in extra_assets:
        shutil.copy(os.path.join(project, "data", source), os.path.join(project, "data", name))
    return project


def held_assets(path):
    """The asset names of a SWF from the Flex SDK's compiler."""
    return sorted(name[len("xData_embed_"):] for name in swf.read(path).symbols() if name.startswith("xData_embed_"))


def substitute(value, folder, env):
    value = value.replace("${workspaceFolder}", folder)
    return re.sub(r"\$\{env:([^}]*)\}", lambda m: env.get(m.group(1), ""), value)


def matched(task, output, folder, env):
    """What the task's problem matcher finds in OUTPUT: (path, line, severity)."""
    matcher = task["problemMatcher"]
    pattern = matcher["pattern"]
    location = matcher["fileLocation"]
    found = []
    for line in output.splitlines():
        match = re.match(pattern["regexp"], line)
        if match:
            path = match.group(pattern["file"])
            if location != "absolute":
                path = os.path.join(substitute(location[1], folder, env), path)
            found.append((path, int(match.group(pattern["line"])), match.group(pattern["severity"])))
    return found


def run_task(tasks, label, folder, env, ran):
    """Runs the task LABEL after the one it depends on, as VS Code does;
    appends (label, status, output, problems) to RAN for each."""
    task = tasks[label]
    if "dependsOn" in task:
        run_task(tasks, task["dependsOn"], folder, env, ran)
        if ran[-1][1] != 0:
            return
    options = task.get("options", {})
    task_env = dict(env, **{k: substitute(v, folder, env) for k, v in options.get("env", {}).items()})
    command = [substitute(task["command"], folder, env)] + [substitute(a, folder, env) for a in task.get("args", [])]
    try:
        result = subprocess.run(command, cwd=substitute(options.get("cwd", folder), folder, env), env=task_env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", timeout=300)
    except OSError as e:  # as VS Code, which cannot start it either
        ran.append((label, None, "cannot start %s: %s" % (command, e), []))
        return
    ran.append((label, result.returncode, result.stdout, matched(task, result.stdout, folder, env)))


def vscode_problems(work, env):
    problems = []
    tasks = read_tasks()
    # A good project, in the C locale: it builds and holds every asset.
    project = copy_demo(os.path.join(work, "vscode"), [("hero.png", "h\u00e9ro.png")])
    ran = []
    run_task(tasks, "build", project, env, ran)
    if [(label, status) for label, status, _, _ in ran] != [("as3embed", 0), ("build", 0)]:
        problems.append("VS Code, the demo: the tasks ran %s:\n%s" % ([r[:2] for r in ran], ran[-1][2][-2000:]))
    elif held_assets(os.path.join(project, "Main.swf")) != sorted(DEMO_ASSETS + ["h\u00e9ro"]):
        problems.append("VS Code, the demo: Main.swf holds %s" % held_assets(os.path.join(project, "Main.swf")))
    elif any(found for _, _, _, found in ran):
        problems.append("VS Code, the demo: the matchers found problems: %s" % [r[3] for r in ran])
    # A bad name: the warning and the compiler's error, each at its file.
    project = copy_demo(os.path.join(work, "vscode-bad"), [("hero.png", "my sprite.png")])
    ran = []
    run_task(tasks, "build", project, env, ran)
    expected = [("as3embed", [(os.path.join(project, "data", "my sprite.png"), 1, "warning")]),
                ("build", [(os.path.join(project, "xData.as"), "Error")])]
    got = [(label, found if label == "as3embed" else sorted({(path, severity) for path, _, severity in found}))
           for label, _, _, found in ran]
    if got != expected:
        problems.append("VS Code, a bad name: the matchers found %s, not %s" % (got, expected))
    return problems


def flashdevelop_problems(work, env, flex_root):
    root = read_project()
    project = copy_demo(os.path.join(work, "flashdevelop"))
    command = root.findtext("preBuildCommand").split()
    result = subprocess.run(command, cwd=project, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=60)
    if result.returncode != 0:
        return ["FlashDevelop: the pre-build command failed:\n" + result.stdout]
    source_path = [os.path.join(project, c.get("path").replace("\\", "/")) for c in root.findall("classpaths/class")]
    main = root.find("compileTargets/compile").get("path").replace("\\", "/")
    output = [m.get("path") for m in root.findall("output/movie") if m.get("path")][0].replace("\\", "/")
    os.makedirs(os.path.join(project, os.path.dirname(output)), exist_ok=True)
    ok, said, _ = flex_sdk.run_compiler(flex_sdk.mxmlc_command(flex_root, main, output,
                                                               ["-source-path=" + ",".join(source_path)]),
                                        project, output)
    if not ok:
        return ["FlashDevelop: the project does not compile:\n" + said[-2000:]]
    if held_assets(os.path.join(project, output)) != DEMO_ASSETS:
        return ["FlashDevelop: %s holds %s" % (output, held_assets(os.path.join(project, output)))]
    return []


def readme_problems(work, env, found):
    problems = []
    task = readme_block(None)
    if task is None or json.loads(task) != read_tasks()["as3embed"]:
        problems.append("the README's VS Code task is not the as3embed task of tasks.json")
    code = readme_block("actionscript")
    if code is None:
        return problems + ["the README shows no ActionScript"]
    for compiler in found:
        project = os.path.join(work, "readme-" + compiler.key)
        compilers.make_project(project, {"data/" + name: name for name in ("hero.png", "tile_2.png", "jump.mp3")})
        with open(os.path.join(project, "Main.as"), "w", encoding="utf-8") as f:
            f.write(code)
        subprocess.run(["as3embed"], cwd=project, env=env, stdout=subprocess.DEVNULL, check=True, timeout=60)
        ok, said, _ = compiler.compile(project, "Main.as", "Main.swf")
        if not ok:
            problems.append("the README's ActionScript, %s: does not compile:\n%s" % (compiler.title, said[-1500:]))
    return problems


# The src/ layout: where data/ is, where the tool runs, the source path, and
# the compiler's error when it must not compile.
SRC_LAYOUT_ROWS = [
    ("the tool run in src/, over src/data", "src/data", "src", ["src"], None),
    ("the tool run in the project's folder, over data/ there", "data", ".", ["src"],
     "undefined property xData"),
    ("the same, with the project's folder on the source path", "data", ".", ["src", "."], None),
]


def src_layout_problems(work, env, found):
    problems = []
    for row, (name, data, run_in, source_path, error) in enumerate(SRC_LAYOUT_ROWS):
        for compiler in found:
            project = os.path.join(work, "src-layout", "%s-%d" % (compiler.key, row))
            os.makedirs(os.path.join(project, "src"))
            shutil.copy(os.path.join(DEMO, "Main.as"), os.path.join(project, "src"))
            shutil.copytree(compilers.DEMO_ASSETS, os.path.join(project, data))
            result = subprocess.run(["as3embed"], cwd=os.path.join(project, run_in), env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
            if result.returncode != 0 or result.stderr:
                problems.append("src/ layout, %s: as3embed said %r" % (name, result.stderr))
                continue
            extra = ["-source-path=" + ",".join(os.path.join(project, p) for p in source_path)]
            ok, said, _ = compiler.compile(project, "src/Main.as", "Main.swf", extra)
            if error is None and not ok:
                problems.append("src/ layout, %s, %s: does not compile:\n%s" % (name, compiler.title, said[-1500:]))
            elif error is not None and (ok or error not in said):
                problems.append("src/ layout, %s, %s: %s, not with %r:\n%s"
                                % (name, compiler.title, "compiles" if ok else "fails", error, said[-1500:]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--as3embed", required=True)
    parser.add_argument("--require", action="store_true")
    options = parser.parse_args()
    as3embed = os.path.abspath(options.as3embed)

    problems = form_problems()
    if problems:
        for problem in problems:
            print(problem)
        return 1
    print("tasks.json and demo.as3proj read as VS Code and FlashDevelop read them")
    try:
        found, said = compilers.ensure_all()
    except flex_sdk.Unavailable as e:
        return compilers.unavailable("compiler unavailable: %s" % e, options.require, 3)
    print(said)
    flex_root = flex_sdk.sdk_root(flex_sdk.default_cache_dir())
    # As a user's shell would have it: the program on PATH, the SDK in
    # FLEX_HOME, and a locale in which Java cannot name every file.
    env = dict(os.environ, LC_ALL="C", FLEX_HOME=flex_root,
               PATH=os.path.dirname(as3embed) + os.pathsep + os.environ["PATH"])
    if os.path.basename(as3embed) != "as3embed":
        print("the program must be named as3embed, as the projects call it: %s" % as3embed)
        return 1
    with tempfile.TemporaryDirectory(prefix="as3embed-editors-") as work:
        problems += vscode_problems(work, env)
        problems += flashdevelop_problems(work, env, flex_root)
        problems += src_layout_problems(work, dict(env, LC_ALL="C.UTF-8"), found)
        problems += readme_problems(work, env, found)
    for problem in problems:
        print(problem)
    print("check_editor_projects: %s" % ("FAILED" if problems else
                                         "VS Code's tasks, the FlashDevelop project, the src/ layout and the README's code hold"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
