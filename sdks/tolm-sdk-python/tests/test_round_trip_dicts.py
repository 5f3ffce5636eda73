"""Every described type's generated values as Python dicts, read back equal."""

import copy
import os

import pytest

import _tolm_testing as t

ITERATIONS = int(os.environ.get("TOLM_ROUNDTRIP_ITERATIONS", "8"))
PLAIN = (dict, list, str, int, float, bool, type(None))


def plain(value):
    """Whether the value is built of plain Python objects only."""
    if isinstance(value, dict):
        return all(isinstance(k, str) and plain(v) for k, v in value.items())
    if isinstance(value, list):
        return all(plain(v) for v in value)
    return isinstance(value, PLAIN)


@pytest.mark.parametrize("name", t.round_trip_types())
def test_dict_reads_back_equal(name):
    for seed in range(1, ITERATIONS + 1):
        d = t.round_trip_sample(name, seed)
        assert plain(d), (name, seed, d)
        # A copy made by Python, so that nothing of the module's own objects is reused.
        assert t.round_trip_check(name, seed, copy.deepcopy(d)) is None, (name, seed)
