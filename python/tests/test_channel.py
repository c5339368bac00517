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
    assert stats["unitsTaken"] == len(units)
    assert stats["bytesTaken"] == sum(len(u) for u in units)
    assert stats["picturesDecoded"] == stats["picturesDelivered"] + stats["picturesDropped"]
    assert stats["picturesHandedOut"] == len(pictures) > 0
    y, u, v = pictures[-1]
    assert y.shape == (sample.height, sample.width) and y.dtype == np.uint8
    assert u.shape == v.shape == (sample.height // 2, sample.width // 2)
    assert y.max() <= 253
    # Copies: the planes stay as they were after the channel is gone.
    assert y.base.flags.owndata
    assert overlay["dateChanged"] == 1 and overlay["titleChanged"] == 1
    assert again["dateChanged"] == 0 and again["titleChanged"] == 0
    assert overlay["title"] == again["title"] != b""


def test_failures_raise(library):
    with pytest.raises(deco.DecoError):
        deco.Channel(17, 16, 25, 4, 1)
    with deco.Channel(176, 144, 25, 4, 1) as channel:
        with pytest.raises(deco.DecoError):
            channel.put(bytes(262141))
        with pytest.raises(deco.DecoError):
            channel.set_delay(-1)
    with pytest.raises(deco.DecoError):
        channel.stats()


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
    assert stats["unitsReportedLost"] == 1
    assert stats["picturesHeldForIntra"] > 0
    assert stats["picturesHandedOut"] == len(copied) > 0
    y, u, v = copied[-1]
    assert y.shape == (sample.height, sample.width) and u.shape == (sample.height // 2, sample.width // 2)
    assert y.max() <= 253
