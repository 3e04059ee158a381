"""Real volumes for the checks, each made in an image file and mounted on a
folder, as root: NTFS (ntfs-3g), exFAT (exfat-fuse) and FAT (fusefat)
through FUSE, since the kernel here has no vfat or exfat module (many users'
drives are reached so too), and XFS through a loop device. NTFS, exFAT and
FAT have no O_TMPFILE, so the program writes its class through a named
temporary file there.

  with mounted("ntfs", work) as folder:
      ...

A volume that cannot be made or mounted raises Unmountable with the reason;
the caller skips (77) or, in CI, fails.
"""

import contextlib
import os
import shutil
import subprocess
import time

SKIPPED = 77

# Each kind: the tools it needs, the image's size, how it is made, and how it
# is mounted on DIR from IMAGE (DEVICE when it needs a loop device).
KINDS = {
    "ntfs": dict(tools=["mkntfs", "ntfs-3g"], size=64 << 20,
                 make=["mkntfs", "-F", "-Q", "IMAGE"], mount=["ntfs-3g", "IMAGE", "DIR"]),
    # Without a block device: "Block device required".
    "exfat": dict(tools=["mkfs.exfat", "mount.exfat-fuse", "losetup"], size=64 << 20, loop=True,
                  make=["mkfs.exfat", "IMAGE"], mount=["mount.exfat-fuse", "DEVICE", "DIR"]),
    "fat": dict(tools=["mkfs.vfat", "fusefat"], size=64 << 20,
                make=["mkfs.vfat", "IMAGE"], mount=["fusefat", "-o", "rw+", "IMAGE", "DIR"]),
    "xfs": dict(tools=["mkfs.xfs"], size=300 << 20,
                make=["mkfs.xfs", "-q", "IMAGE"], mount=["mount", "-o", "loop", "IMAGE", "DIR"]),
}

# The Debian packages that hold the tools, for the messages.
PACKAGES = {"ntfs": "ntfs-3g", "exfat": "exfatprogs and exfat-fuse", "fat": "dosfstools and fusefat",
            "xfs": "xfsprogs"}


class Unmountable(Exception):
    pass


def in_ci():
    return bool(os.environ.get("CI"))


def _run(command):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    if result.returncode != 0:
        raise Unmountable("%s: %s" % (" ".join(command[:1]), result.stdout.decode(errors="replace").strip()))
    return result.stdout.decode(errors="replace").strip()


def cannot_mount(kind):
    """Why `kind` cannot be mounted here, or None."""
    if os.geteuid() != 0:
        return "mounting needs root"
    missing = [tool for tool in KINDS[kind]["tools"] if not shutil.which(tool)]
    if missing:
        return "%s missing (Debian: %s)" % (", ".join(missing), PACKAGES[kind])
    if kind != "xfs" and not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    return None


def _unmount(folder):
    # A FUSE daemon may still hold the mount for a moment after its last use.
    for _ in range(50):
        if subprocess.run(["umount", folder], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0 or not os.path.ismount(folder):
            return
        time.sleep(0.1)
    subprocess.run(["umount", "-l", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def mounted(kind, work):
    """A fresh volume of `kind` mounted on a folder inside `work`; unmounted,
    its loop device freed and its image removed on the way out."""
    why = cannot_mount(kind)
    if why:
        raise Unmountable(why)
    volume = KINDS[kind]
    image = os.path.join(work, kind + ".img")
    folder = os.path.join(work, kind)
    os.makedirs(folder)
    with open(image, "wb") as f:
        f.truncate(volume["size"])
    device = None
    try:
        _run([image if part == "IMAGE" else part for part in volume["make"]])
        if volume.get("loop"):
            device = _run(["losetup", "-f", "--show", image])
        _run([{"IMAGE": image, "DEVICE": device, "DIR": folder}.get(part, part) for part in volume["mount"]])
        if not os.path.ismount(folder):
            raise Unmountable("%s did not mount on %s" % (kind, folder))
        yield folder
    finally:
        if os.path.ismount(folder):
            _unmount(folder)
        if device:
            subprocess.run(["losetup", "-d", device], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.remove(image)
