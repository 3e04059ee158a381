"""What the robustness checks share: making trees, running the program,
looking for leftovers, and reporting."""

import os
import resource
import signal
import subprocess

OLD_CLASS = b"// a good xData.as from an earlier run\n"


def make_files(root, names):
    """Empty files (a name ending in b"/" is a folder) below `root`."""
    for name in names:
        path = os.path.join(os.fsencode(root), name)
        if name.endswith(b"/"):
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "wb").close()


def file_size_limit(limit):
    def apply():
        # The default action, so that a program that does not guard itself
        # against SIGXFSZ is killed and caught.
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def errors_only(stderr):
    """Standard error less the warnings about names, which have tests of
    their own: these checks are about the errors alone."""
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if line.startswith(b"as3embed: ") or b":1: warning: " not in line)


def run(program, cwd, args=(), fsize_limit=None):
    result = subprocess.run([program] + list(args), cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=None if fsize_limit is None else file_size_limit(fsize_limit))
    result.stderr = errors_only(result.stderr)
    return result


def leftovers(root):
    """Anything beside xData.as that a run may have made in `root`."""
    return sorted(n for n in os.listdir(root) if n.startswith("xData.as") and n != "xData.as")


def remove_leftovers(root):
    """So that one failed run does not spoil the next."""
    for name in leftovers(root):
        os.remove(os.path.join(root, name))


def read_or_none(path):
    return open(path, "rb").read() if os.path.isfile(path) else None


def echo_of(names):
    return b"".join(n + b"\n" for n in names)


def finish(title, problems, summary):
    """Prints the problems or the figures; the exit status of the check."""
    for problem in problems[:20]:
        print("FAIL  " + problem)
    if len(problems) > 20:
        print("...   and %d more" % (len(problems) - 20))
    print("%s: %s" % (title, summary if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0
