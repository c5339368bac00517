"""The binding's ctypes structs against the C compiler's view of deco.h."""
import ctypes
import os
import shlex
import shutil
import subprocess

import pytest

from deco import _native
from conftest import TOP


def include_flags():
    if os.environ.get("DECO_INCLUDE_DIR"):
        return ["-I" + os.environ["DECO_INCLUDE_DIR"]]
    if shutil.which("pkg-config"):
        found = subprocess.run(["pkg-config", "--cflags", "deco"], capture_output=True, text=True)
        if found.returncode == 0:
            return shlex.split(found.stdout)
    return ["-I" + str(TOP / "include")]


def members(struct, prefix=""):
    """(C member path, ctypes offset, ctypes size) for every field, nested
    structs included."""
    for name, kind in struct._fields_:
        field = getattr(struct, name)
        path = prefix + name
        yield path, field.offset, field.size
        if isinstance(kind, type) and issubclass(kind, ctypes.Structure):
            for inner, offset, size in members(kind, path + "."):
                yield inner, field.offset + offset, size


STRUCTS = [_native.DecoPlayer, _native.DecoChannelStats, _native.DecoOverlay]


def c_layout(tmp_path):
    """Runs a C program that prints offsetof and sizeof of every member."""
    lines = ["#include <deco/deco.h>", "#include <stddef.h>", "#include <stdio.h>",
             "int main(void) {"]
    for struct in STRUCTS:
        name = struct.__name__
        lines.append(f'printf("{name} %lu\\n", (unsigned long)sizeof({name}));')
        for path, _, _ in members(struct):
            lines.append(f'printf("{name}.{path} %lu %lu\\n", '
                         f'(unsigned long)offsetof({name}, {path}), '
                         f'(unsigned long)sizeof((({name} *)0)->{path}));')
    lines += ["return 0;", "}"]
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines) + "\n")
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc")
    if not compiler:
        pytest.fail("no C compiler to compare the layouts with")
    program = tmp_path / "layout"
    subprocess.run([compiler, "-std=c99", *include_flags(), str(source), "-o", str(program)], check=True)
    output = subprocess.run([str(program)], check=True, capture_output=True, text=True).stdout
    layout = {}
    for line in output.splitlines():
        key, *values = line.split(" ")
        layout[key] = [int(v) for v in values]
    return layout


def test_structs_match_the_header(tmp_path):
    layout = c_layout(tmp_path)
    for struct in STRUCTS:
        name = struct.__name__
        assert layout[name] == [ctypes.sizeof(struct)], name
        for path, offset, size in members(struct):
            c_offset, c_size = layout[f"{name}.{path}"]
            assert (c_offset, c_size) == (offset, size), f"{name}.{path}"


def test_first_versions_of_the_extension_structs():
    # Fields of the extension structs are only ever added at the end.
    assert ctypes.sizeof(_native.DecoChannelStats) == 144
    assert ctypes.sizeof(_native.DecoOverlay) == 384
    assert _native.DecoChannelStats.driftCorrections.offset == 96
    assert _native.DecoChannelStats.picturesDamaged.offset == 104
    assert _native.DecoOverlay.text.offset == 128


def test_record_size():
    # 291,736 bytes on a 32-bit build; pointers of 8 bytes widen it here.
    expected = 291736 if ctypes.sizeof(ctypes.c_void_p) == 4 else None
    if expected:
        assert ctypes.sizeof(_native.DecoPlayer) == expected
    assert _native.DecoPlayer.width.offset == 8
    assert _native.DecoPlayer.title.offset == 96
    assert _native.DecoPlayer.dateChanged.offset == 180
