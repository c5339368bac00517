"""Reading stream files: a 24-byte header (DECOSTRM, version 1, width,
height, frame rate; unsigned 32-bit little-endian) and length-prefixed units."""
import os
import struct

from .errors import DecoError

MAX_UNIT = 262140


class StreamFileError(DecoError, ValueError):
    """A stream file that cannot be read; the message names the file and the
    byte offset."""


class StreamFile:
    """The header values of a stream file (width, height, frame_rate);
    iterating gives its units as bytes, len() their count. Both raise
    StreamFileError at a damaged unit."""

    def __init__(self, path):
        """Opens the file and checks its header; StreamFileError when it is
        no stream file."""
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
        self._count = None

    def _units(self, read):
        """Walks the units: yields read(file, length) for each, which reads
        or skips the unit and gives None when the file ends inside it."""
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
                unit = read(f, length)
                if unit is None:
                    raise StreamFileError(
                        f"{self.path}: byte {offset}: unit runs past the end of the file")
                yield unit
                offset += 4 + length

    def __iter__(self):
        """The units, as bytes, in file order."""
        def read(f, length):
            unit = f.read(length)
            return unit if len(unit) == length else None
        return self._units(read)

    def __len__(self):
        """The number of units (the file is walked once, without reading them)."""
        def skip(f, length):
            if f.tell() + length > os.fstat(f.fileno()).st_size:
                return None
            return f.seek(length, 1)
        if self._count is None:
            self._count = sum(1 for _ in self._units(skip))
        return self._count

    def __repr__(self):
        return f"<deco.StreamFile {self.path!r} {self.width}x{self.height} at {self.frame_rate}/s>"


def read_stream(path):
    """Opens a stream file and checks its header."""
    return StreamFile(path)
