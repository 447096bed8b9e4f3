#!/usr/bin/env python3
"""Every library in the Windows programs has its notice in doc/licenses.

  check-notices.py PACKAGE_TOP BUILD_DIR

The DLLs the package holds, and the libraries linked into quelpa.exe and
quelpa-cli.exe (the LINK_LIBRARIES of BUILD_DIR/build.ninja), are each mapped
to the notice that covers them; one that maps to none, or whose notice is
missing, fails. The project's own libraries (in BUILD_DIR) and Windows' own
import libraries need none."""
import os
import re
import sys

# Library (a DLL's or an archive's name, without lib, version or extension)
# to the notice in doc/licenses.
NOTICES = [
    (r"Qt5\w*|q\w+", "qt.txt"),  # Qt's DLLs, import libraries and plugins
    (r"stdc\+\+|gcc(_s|_eh)?(_seh)?", "gcc-runtime.txt"),
    (r"(win)?pthread", "winpthreads.txt"),
    (r"expat\w*", "expat.txt"),
    (r"zip", "libzip.txt"),
    (r"z", "zlib.txt"),
    (r"gcrypt", "libgcrypt.txt"),
    (r"gpg-error", "libgpg-error.txt"),
]
# Windows' own DLLs, reached through MinGW's import libraries.
SYSTEM = {
    "m",  # MinGW's maths, part of its C runtime
    "advapi32", "bcrypt", "comdlg32", "crypt32", "d3d9", "dwmapi", "gdi32", "imm32",
    "iphlpapi", "kernel32", "mingw32", "mingwex", "moldname", "mpr", "msvcrt", "netapi32",
    "ole32", "oleaut32", "setupapi", "shell32", "shlwapi", "user32", "userenv", "uuid",
    "uxtheme", "version", "winmm", "winspool", "ws2_32", "wtsapi32", "dxguid", "ucrt",
}


def stem(name):
    name = os.path.basename(name)
    name = re.sub(r"\.(dll|a)$", "", name)
    name = re.sub(r"\.dll$", "", name)  # libQt5Core.dll.a
    name = re.sub(r"^lib", "", name)
    return re.sub(r"-\d+$", "", name)  # libstdc++-6, libwinpthread-1


def notice_for(name):
    for pattern, notice in NOTICES:
        if re.fullmatch(pattern, name):
            return notice
    return None


def main(top, build):
    have = set(os.listdir(os.path.join(top, "doc", "licenses")))
    needed = {}  # library -> where it was found
    for folder, _, files in os.walk(top):
        for f in files:
            if f.lower().endswith(".dll"):
                needed.setdefault(stem(f), os.path.relpath(os.path.join(folder, f), top))
    text = open(os.path.join(build, "build.ninja")).read()
    for program in ("quelpa.exe", "quelpa-cli.exe"):
        m = re.search(r"^build bin/%s: .*?\n((?:  .*\n)*)" % re.escape(program), text, re.M)
        if not m:
            continue
        libs = re.search(r"^  LINK_LIBRARIES = (.*)$", m.group(1), re.M)
        for token in (libs.group(1).split() if libs else []):
            if token.startswith("-l"):
                name = token[2:]
            elif token.endswith(".a") and not os.path.abspath(token).startswith(build):
                if not os.path.isabs(token):
                    continue  # the project's own, relative to the build
                name = stem(token)
            else:
                continue
            if name not in SYSTEM:
                needed.setdefault(stem(name), program + " links " + token)
    bad = 0
    for name, where in sorted(needed.items()):
        notice = notice_for(name)
        if notice is None:
            print("no notice is known for %s (%s): add it to doc/licenses and here" % (name, where))
            bad = 1
        elif notice not in have:
            print("doc/licenses lacks %s, the notice of %s (%s)" % (notice, name, where))
            bad = 1
    for text_file in ("LGPL-3.0.txt", "GPL-3.0.txt"):
        if "qt.txt" in have and text_file not in have:
            print("doc/licenses lacks %s, which qt.txt points to" % text_file)
            bad = 1
    print("notices: %d libraries checked against %s" % (len(needed), ", ".join(sorted(have))))
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], os.path.abspath(sys.argv[2])))
