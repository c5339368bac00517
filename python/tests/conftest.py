import pathlib

import pytest

import deco

TOP = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = TOP / "samples" / "deco-sample.dstream"


@pytest.fixture
def library():
    lib = deco.Library()
    yield lib
    lib.close()


@pytest.fixture(scope="module")
def sample():
    return deco.read_stream(SAMPLE)
