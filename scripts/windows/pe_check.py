#!/usr/bin/env python3
"""Checks a Windows .exe's PE header, imports and resources.

pe_check.py EXE [--gui | --console] [--version X.Y.Z] [--product NAME]
            [--icon]

Prints what it found (subsystem, imported DLLs, version strings, icons) and
exits 1 with one line per failed check:
  --gui / --console  subsystem WINDOWS_GUI (2) / WINDOWS_CUI (3);
  always             64-bit (x86-64) and importing only DLLs that ship with
                     Windows itself (no Qt, MinGW runtime, zlib ... DLLs);
  --version          a version resource whose FileVersion and ProductVersion
                     strings and fixed file version are X.Y.Z;
  --product          its ProductName string is NAME;
  --icon             an icon group with a 256x256 and a 16x16 image.
"""
import argparse
import struct
import sys

# DLLs every 64-bit Windows 7+ has in System32.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d3d9.dll", "dwmapi.dll", "dwrite.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "mpr.dll", "netapi32.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "winspool.drv", "ws2_32.dll", "wtsapi32.dll", "bcrypt.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class PE:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, nsections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x20B:
            raise ValueError("not PE32+ (64-bit)")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        ndirs = struct.unpack_from("<I", data, opt + 108)[0]
        self.dirs = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(ndirs)]
        self.sections = []
        for i in range(nsections):
            s = opt + opt_size + 40 * i
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def off(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError(f"RVA {rva:#x} in no section")

    def cstr(self, rva):
        o = self.off(rva)
        return self.data[o:self.data.index(b"\0", o)].decode("ascii")

    def imports(self):
        rva, size = self.dirs[1]
        names, o = [], self.off(rva)
        while True:
            desc = struct.unpack_from("<IIIII", self.data, o)
            if not any(desc):
                return names
            names.append(self.cstr(desc[3]))
            o += 20

    def resources(self):
        """{(type, name): [data bytes, ...]} for every language."""
        rva, _ = self.dirs[2]
        if not rva:
            return {}
        base, out = self.off(rva), {}

        def entries(o):
            named, ids = struct.unpack_from("<HH", self.data, o + 12)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", self.data, o + 16 + 8 * i)
                yield ident, target

        for rtype, t in entries(base):
            for name, n in entries(base + (t & 0x7FFFFFFF)):
                for _, leaf in entries(base + (n & 0x7FFFFFFF)):
                    drva, dsize = struct.unpack_from("<II", self.data, base + leaf)
                    o = self.off(drva)
                    out.setdefault((rtype, name), []).append(self.data[o:o + dsize])
        return out


def version_info(block):
    """Fixed file version and the StringFileInfo strings of a VS_VERSIONINFO."""
    strings, fixed = {}, None

    def walk(o, end, depth):
        nonlocal fixed
        while o < end:
            length, vlen, vtype = struct.unpack_from("<HHH", block, o)
            if length == 0:
                return
            k = o + 6
            kend = k
            while block[kend:kend + 2] != b"\0\0":
                kend += 2
            key = block[k:kend].decode("utf-16-le")
            v = (kend + 2 + 3) & ~3
            if key == "VS_VERSION_INFO" and vlen >= 52:
                ms, ls = struct.unpack_from("<II", block, v + 8)
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if depth == 3 and vtype == 1:
                strings[key] = block[v:v + 2 * vlen].decode("utf-16-le").rstrip("\0")
            child = (v + (vlen * 2 if vtype == 1 else vlen) + 3) & ~3
            if depth < 3:
                walk(child, o + length, depth + 1)
            o = (o + length + 3) & ~3

    walk(0, len(block), 0)
    return fixed, strings


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    kind = ap.add_mutually_exclusive_group()
    kind.add_argument("--gui", action="store_true")
    kind.add_argument("--console", action="store_true")
    ap.add_argument("--version")
    ap.add_argument("--product")
    ap.add_argument("--icon", action="store_true")
    a = ap.parse_args()

    problems = []
    pe = PE(open(a.exe, "rb").read())
    subsystem = {2: "WINDOWS_GUI", 3: "WINDOWS_CUI"}.get(pe.subsystem, str(pe.subsystem))
    print(f"{a.exe}: machine {pe.machine:#x}, subsystem {subsystem}")
    if pe.machine != 0x8664:
        problems.append(f"machine {pe.machine:#x}, not x86-64")
    if a.gui and pe.subsystem != 2:
        problems.append(f"subsystem {subsystem}, not WINDOWS_GUI: a console window would open")
    if a.console and pe.subsystem != 3:
        problems.append(f"subsystem {subsystem}, not WINDOWS_CUI")

    dlls = pe.imports()
    print("imports: " + " ".join(sorted(dlls, key=str.lower)))
    foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
    if foreign:
        problems.append("imports DLLs that are not part of Windows: " + " ".join(foreign))

    res = pe.resources()
    if a.version or a.product:
        blocks = [b for (t, _), bs in res.items() if t == RT_VERSION for b in bs]
        if not blocks:
            problems.append("no version resource")
        else:
            fixed, strings = version_info(blocks[0])
            print(f"version resource: {fixed} {strings}")
            if a.version:
                want = tuple(int(x) for x in a.version.split(".")) + (0,) * (4 - len(a.version.split(".")))
                if fixed != want:
                    problems.append(f"fixed file version {fixed}, expected {want}")
                for key in ("FileVersion", "ProductVersion"):
                    if strings.get(key) != a.version:
                        problems.append(f"{key} {strings.get(key)!r}, expected {a.version!r}")
                if not strings.get("FileDescription"):
                    problems.append("no FileDescription")
            if a.product and strings.get("ProductName") != a.product:
                problems.append(f"ProductName {strings.get('ProductName')!r}, expected {a.product!r}")
    if a.icon:
        groups = [b for (t, _), bs in res.items() if t == RT_GROUP_ICON for b in bs]
        if not groups:
            problems.append("no icon group: Explorer would show the default program icon")
        else:
            count = struct.unpack_from("<H", groups[0], 4)[0]
            sizes = sorted({(groups[0][6 + 14 * i] or 256) for i in range(count)})
            print(f"icon sizes: {sizes}")
            icons = sum(len(bs) for (t, _), bs in res.items() if t == RT_ICON)
            if icons != count:
                problems.append(f"icon group names {count} images, {icons} present")
            for s in (16, 256):
                if s not in sizes:
                    problems.append(f"no {s}x{s} icon")

    for p in problems:
        print(f"FAIL {a.exe}: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
