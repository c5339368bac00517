import pathlib
import re

import numpy as np
import pytest

import deco
from conftest import TOP


def test_version_is_the_package_version(library):
    pyproject = (TOP / "python" / "pyproject.toml").read_text()
    declared = re.search(r'^version = "(\d+)\.(\d+)\.(\d+)"', pyproject, re.M).groups()
    assert library.version() == tuple(int(v) for v in declared)


def test_sample_through_a_channel(library, sample):
    units = list(sample)
    pictures = []
    with deco.Channel(sample.width, sample.height, sample.frame_rate, 8, 1) as channel:
        for unit in units:
            channel.put(unit)
            planes = channel.picture()
            if planes is not None:
                pictures.append(planes)
        stats = channel.stats()
        overlay = channel.overlay()
        again = channel.overlay()
        record = channel.record()
        assert (record.width, record.height) == (sample.width, sample.height)
    assert stats["units_taken"] == len(units) == len(sample)
    assert stats["bytes_taken"] == sum(len(u) for u in units)
    assert stats["pictures_decoded"] == stats["pictures_delivered"] + stats["pictures_dropped"]
    assert stats["pictures_handed_out"] == len(pictures) > 0
    y, u, v = pictures[-1]
    assert y.shape == (sample.height, sample.width) and y.dtype == np.uint8
    assert u.shape == v.shape == (sample.height // 2, sample.width // 2)
    assert y.max() <= 253
    # Copies: the planes stay as they were after the channel is gone.
    assert y.base.flags.owndata
    assert overlay["date_changed"] == 1 and overlay["title_changed"] == 1
    assert again["date_changed"] == 0 and again["title_changed"] == 0
    assert overlay["osd_year"] > 2000
    assert overlay["title"] == again["title"] != b""


@pytest.mark.parametrize("width, height, slots, delay, check", [
    (17, 16, 4, 1, "even"),
    (16, 1154, 4, 1, "16..1408 by 16..1152"),
    (1408, 1152, 4, 1, "414,720 pixels"),
    (176, 144, -1, 1, "ring of -1 slots"),
    (176, 144, 4, -2, "delay of -2"),
])
def test_a_refused_channel_names_the_check(library, width, height, slots, delay, check):
    with pytest.raises(deco.RefusedError, match=check):
        deco.Channel(width, height, 25, slots, delay)


def test_refused_calls_name_the_check(library):
    with deco.Channel(176, 144, 25, 4, 1) as channel:
        with pytest.raises(deco.RefusedError, match="262,141 bytes: a unit holds at most 262,140"):
            channel.put(bytes(262141))
        with pytest.raises(deco.RefusedError, match="delay of -1 pictures"):
            channel.set_delay(-1)
        with pytest.raises(deco.RefusedError, match="ring of -3 slots"):
            channel.set_slots(-3)
        with pytest.raises(deco.RefusedError, match="15x16: both sides must be even"):
            channel.resize(15, 16)
        assert (channel.width, channel.height) == (176, 144)
    assert channel.closed
    with pytest.raises(deco.ChannelClosedError, match="it was closed"):
        channel.stats()
    with pytest.raises(deco.ChannelClosedError):
        channel.put(bytes(262141))
    channel.close()


def test_all_64_channels_open(library):
    channels = [deco.Channel(16, 16, 25, 0, 0) for _ in range(64)]
    try:
        with pytest.raises(deco.RefusedError, match="all 64 channels are open"):
            deco.Channel(16, 16, 25, 0, 0)
    finally:
        for channel in channels:
            channel.close()
    with deco.Channel(16, 16, 25, 0, 0) as channel:
        assert channel.slots() == 0


def test_one_library_per_process(library):
    assert deco.Library.current() is library
    with pytest.raises(deco.LibraryStateError, match="open already"):
        deco.Library()
    # The refused second Library left the open one and its channels alone.
    with deco.Channel(176, 144, 25, 4, 1) as channel:
        channel.put(b"")
        assert channel.stats()["units_taken"] == 1


def test_closing_the_library_closes_its_channels(library):
    channel = deco.Channel(176, 144, 25, 4, 1)
    library.close()
    assert library.closed and channel.closed
    with pytest.raises(deco.ChannelClosedError, match="its deco.Library was closed"):
        channel.put(b"")
    with pytest.raises(deco.LibraryStateError, match="no deco.Library is open"):
        deco.Channel(176, 144, 25, 4, 1)
    # A new Library after the close is a fresh start.
    with deco.Library() as again, deco.Channel(176, 144, 25, 4, 1) as channel:
        assert deco.Library.current() is again and channel.index == 0


@pytest.mark.parametrize("path, environment, hint", [
    ("/nonexistent/libdeco.so.0", None, "given to deco.Library"),
    (None, "/nonexistent/libdeco.so.0", "from DECO_LIBRARY"),
])
def test_a_library_not_found_says_where_it_looked(monkeypatch, path, environment, hint):
    monkeypatch.setenv("DECO_LIBRARY", environment or "")
    with pytest.raises(deco.LibraryNotFoundError, match=hint) as error:
        deco._native.load(path)
    assert "/nonexistent/libdeco.so.0" in str(error.value)


def test_the_default_search_suggests_deco_library(monkeypatch):
    monkeypatch.delenv("DECO_LIBRARY", raising=False)
    monkeypatch.setattr(deco._native.ctypes.util, "find_library", lambda name: None)
    monkeypatch.setattr(deco._native.ctypes, "CDLL", lambda name: (_ for _ in ()).throw(OSError(name)))
    with pytest.raises(deco.LibraryNotFoundError, match="set DECO_LIBRARY"):
        deco._native.load()


def test_public_methods_have_docstrings():
    for cls in (deco.Library, deco.Channel, deco.StreamFile):
        for name, member in vars(cls).items():
            if callable(member) and (not name.startswith("_") or name in ("__init__", "__len__", "__iter__")):
                assert member.__doc__, f"{cls.__name__}.{name} has no docstring"


def test_copied_pictures_and_the_wait_for_intra(library, sample):
    units = list(sample)
    with deco.Channel(sample.width, sample.height, sample.frame_rate, 8, 1) as channel:
        assert channel.wait_for_intra is False
        channel.wait_for_intra = True
        assert channel.wait_for_intra is True
        copied = []
        for number, unit in enumerate(units):
            if number == 10:
                channel.report_loss()
            channel.put(unit)
            planes = channel.copy_picture()
            if planes is not None:
                copied.append(planes)
        stats = channel.stats()
    assert stats["units_reported_lost"] == 1
    assert stats["pictures_held_for_intra"] > 0
    assert stats["pictures_handed_out"] == len(copied) > 0
    y, u, v = copied[-1]
    assert y.shape == (sample.height, sample.width) and u.shape == (sample.height // 2, sample.width // 2)
    assert y.max() <= 253
