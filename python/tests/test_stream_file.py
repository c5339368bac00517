import struct

import pytest

import deco


def write(path, header, units=()):
    with open(path, "wb") as f:
        f.write(header)
        for unit in units:
            f.write(struct.pack("<I", len(unit)) + unit)
    return path


HEADER = b"DECOSTRM" + struct.pack("<4I", 1, 176, 144, 25)


def test_header_and_units(tmp_path):
    stream = deco.read_stream(write(tmp_path / "a.dstream", HEADER, [b"\x00\x01", b"", b"xyz"]))
    assert (stream.width, stream.height, stream.frame_rate) == (176, 144, 25)
    assert list(stream) == [b"\x00\x01", b"", b"xyz"]
    assert len(stream) == 3


@pytest.mark.parametrize("content, offset", [
    (HEADER[:20], 0),                                            # shorter than the header
    (b"DECOSTRX" + HEADER[8:], 0),                               # wrong magic
    (b"DECOSTRM" + struct.pack("<4I", 2, 176, 144, 25), 8),      # wrong version
    (HEADER + struct.pack("<I", 10) + b"abc", 24),               # unit past the end
    (HEADER + struct.pack("<I", 1) + b"a" + struct.pack("<I", 262141), 29),  # unit too long
    (HEADER + b"\x01\x00", 24),                                  # length prefix cut short
])
def test_faults_name_the_file_and_offset(tmp_path, content, offset):
    path = write(tmp_path / "bad.dstream", content)
    for walk in (list, len):
        with pytest.raises(deco.StreamFileError) as error:
            walk(deco.read_stream(path))
        assert str(path) in str(error.value)
        assert f"byte {offset}:" in str(error.value)
