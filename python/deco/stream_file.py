"""Reading stream files: a 24-byte header (DECOSTRM, version 1, width,
height, frame rate; unsigned 32-bit little-endian) and length-prefixed units."""
import struct

MAX_UNIT = 262140


class StreamFileError(ValueError):
    """A stream file that cannot be read; the message names the file and the
    byte offset."""


class StreamFile:
    """The header values of a stream file; iterating gives its units as bytes."""

    def __init__(self, path):
        self.path = str(path)
        with open(self.path, "rb") as f:
            header = f.read(24)
        if len(header) < 24:
            raise StreamFileError(f"{self.path}: byte 0: shorter than the 24-byte header")
        if header[:8] != b"DECOSTRM":
            raise StreamFileError(f"{self.path}: byte 0: not a stream file (no DECOSTRM)")
        version, self.width, self.height, self.frame_rate = struct.unpack_from("<4I", header, 8)
        if version != 1:
            raise StreamFileError(f"{self.path}: byte 8: stream file version {version}, not 1")

    def __iter__(self):
        with open(self.path, "rb") as f:
            f.seek(24)
            offset = 24
            while True:
                prefix = f.read(4)
                if not prefix:
                    return
                if len(prefix) < 4:
                    raise StreamFileError(f"{self.path}: byte {offset}: unit length cut short")
                (length,) = struct.unpack("<I", prefix)
                if length > MAX_UNIT:
                    raise StreamFileError(
                        f"{self.path}: byte {offset}: unit of {length} bytes, more than {MAX_UNIT}")
                unit = f.read(length)
                if len(unit) < length:
                    raise StreamFileError(
                        f"{self.path}: byte {offset}: unit runs past the end of the file")
                yield unit
                offset += 4 + length


def read_stream(path):
    """Opens a stream file and checks its header."""
    return StreamFile(path)
