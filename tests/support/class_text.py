"""The class text as the writer sends it, piece by piece, over names of any
bytes; the robustness checks build what xData.as must hold, and where its
writes can be cut, from here."""

FIXED_START = [b"package  { \n ", b"import flash.utils.Dictionary;  \n ",
               b"import flash.media.Sound;  \n ", b" public class xData {  \n \n", b"\n"]
PICTURE_EMBED = (b'   [Embed(source = "data/', b'.png")] private static var embed_', b":Class; \n")
SOUND_EMBED = (b'   [Embed(source = "data/', b'.mp3")] private static var embed_', b":Class; \n")
PICTURE_ENTRY = (b'   dict["', b'"] = (new embed_', b").bitmapData; \n")
SOUND_ENTRY = (b'   dict["', b'"] = (new embed_', b") as Sound; \n")


# After the field of a sound whose name is also a picture's: embed_NAME$mp3.
SOUND_FIELD_SUFFIX = b"$mp3"


def _lines(line, names, renamed=frozenset()):
    out = []
    for name in names:
        out += [line[0], name, line[1], name] + ([SOUND_FIELD_SUFFIX] if name in renamed else []) + [line[2]]
    return out


def pieces(pictures, sounds):
    """Every piece of the class text, in the order and cut the writer uses."""
    renamed = frozenset(pictures)
    return (FIXED_START + _lines(PICTURE_EMBED, pictures) + [b"\n"]
            + _lines(SOUND_EMBED, sounds, renamed)
            + [b"\n", b"  public static function loadPic(dict:Dictionary):void { \n"]
            + _lines(PICTURE_ENTRY, pictures)
            + [b"  }//loadpic \n\n", b"  public static function loadSnd(dict:Dictionary):void { \n"]
            + _lines(SOUND_ENTRY, sounds, renamed)
            + [b"  }//loadsnd \n\n", b"\n }//classend \n", b"}//package \n"])


def render(pictures, sounds):
    return b"".join(pieces(pictures, sounds))


def boundaries(pictures, sounds):
    """The offsets where one piece ends and the next begins, 0 and the end
    included."""
    offsets, at = [0], 0
    for piece in pieces(pictures, sounds):
        at += len(piece)
        offsets.append(at)
    return sorted(set(offsets))


def classify(names):
    """(pictures, sounds) as the tool files entry names, by ending alone."""
    pictures = [n[:-4] for n in names if n.endswith(b".png")]
    sounds = [n[:-4] for n in names if n.endswith(b".mp3")]
    return pictures, sounds


def listing_order(names):
    """The order the search gives for names of ASCII characters and bytes
    that are not UTF-8, all that these checks use: "." and "..", then by
    bytes with a-z read as A-Z, ties broken by the plain bytes. (Other
    characters follow NTFS's upper-case table, tested on its own.)"""
    fold = bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    return [b".", b".."] + sorted(names, key=lambda n: (n.translate(fold), n))


def class_of(entries):
    """The class the tool writes for a folder of these entry names."""
    return render(*classify(listing_order(entries)))
