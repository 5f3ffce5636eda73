"""Python to JSON values and back."""

import math
import types

import pytest

import _tolm_testing as t


class Model:
    def __init__(self, dump):
        self.dump = dump

    def model_dump(self):
        return self.dump


class FailingDump:
    def model_dump(self):
        raise RuntimeError("no dump")

    def __str__(self):
        return "failing-dump"


class Unprintable:
    def __str__(self):
        raise ValueError("no str")


@pytest.mark.parametrize(
    "value, kind, back",
    [
        (None, "null", None),
        (True, "bool", True),
        (1, "uint", 1),
        (-5, "int", -5),
        (2**63 - 1, "uint", 2**63 - 1),
        (1.5, "float", 1.5),
        (math.nan, "null", None),
        (math.inf, "null", None),
        (-math.inf, "null", None),
        ("héllo", "string", "héllo"),
        (b"\x00\xff", "array", [0, 255]),
        (bytearray(b"ab"), "string", "bytearray(b'ab')"),
        ({1, 2}, "string", "{1, 2}"),
        ((1, "a"), "array", [1, "a"]),
        ([1, [2, {"k": None}]], "array", [1, [2, {"k": None}]]),
        (Model({"a": 1}), "object", {"a": 1}),
        (FailingDump(), "string", "failing-dump"),
        (types.MappingProxyType({"a": 1}), "string", "{'a': 1}"),
    ],
)
def test_python_to_json_and_back(value, kind, back):
    assert t.json_kind(value) == kind
    assert t.json_roundtrip(value) == back


def test_booleans_are_not_integers():
    assert t.json_roundtrip(True) is True
    assert t.json_roundtrip(1) == 1 and t.json_roundtrip(1) is not True


def test_integers_beyond_signed_64_bits_overflow():
    with pytest.raises(OverflowError):
        t.json_roundtrip(2**63)
    assert t.largest_json_uint() == 2**64 - 1


def test_dict_keys_keep_order_and_colliding_keys_keep_the_first_position():
    assert list(t.json_roundtrip({"b": 1, "a": 2})) == ["b", "a"]
    assert t.json_roundtrip({1: "int", "1": "str"}) == {"1": "str"}
    assert t.json_roundtrip({None: 1, 2.5: 2}) == {"None": 1, "2.5": 2}
    assert list(t.dict_roundtrip({"z": 1, "y": {"x": [1]}})) == ["z", "y"]


def test_failures_are_the_interpreters_exceptions():
    with pytest.raises(UnicodeEncodeError):
        t.json_roundtrip("\ud800")
    with pytest.raises(ValueError, match="no str"):
        t.json_roundtrip(Unprintable())
    with pytest.raises(ValueError, match="no str"):
        t.json_roundtrip({Unprintable(): 1})
    with pytest.raises(TypeError, match="argument 'd': 'list' object is not an instance of 'dict'"):
        t.dict_roundtrip([])


def self_containing_list():
    x = [1]
    x.append(x)
    return x


def self_containing_dict():
    d = {}
    d["me"] = [d]
    return d


class SelfDump:
    def model_dump(self):
        return self


class CycleDump:
    def model_dump(self):
        return {"again": self}


@pytest.mark.parametrize("value", [self_containing_list(), self_containing_dict(), SelfDump(), CycleDump()])
def test_a_container_that_contains_itself_fails_instead_of_overflowing(value):
    with pytest.raises(ValueError, match="Circular reference detected"):
        t.json_roundtrip(value)


class Dumps:
    def __init__(self, inner):
        self.inner = inner

    def model_dump(self):
        return {"inner": self.inner}


# Each way of nesting, as deep as the readers accept and far deeper: the conversion
# refuses the deep one in order instead of exhausting the stack.
NESTINGS = {
    "list": (lambda v: [v], lambda v: [v]),
    "tuple": (lambda v: (v,), lambda v: [v]),
    "dict": (lambda v: {"k": v}, lambda v: {"k": v}),
}


def nest(wrap, n):
    v = 0
    for _ in range(n):
        v = wrap(v)
    return v


@pytest.mark.parametrize("kind", ["list", "tuple", "dict"])
def test_nesting_is_bounded(kind):
    wrap, expected_wrap = NESTINGS[kind]
    assert t.json_roundtrip(nest(wrap, 127)) == nest(expected_wrap, 127)
    with pytest.raises(ValueError, match="recursion limit exceeded"):
        t.json_roundtrip(nest(wrap, 100000))


def test_nesting_through_model_dump_is_bounded():
    with pytest.raises(ValueError, match="recursion limit exceeded"):
        t.json_roundtrip(nest(Dumps, 100000))


def test_repeated_but_not_nested_containers_are_fine():
    shared = [1]
    assert t.json_roundtrip([shared, shared, {"a": shared}]) == [[1], [1], {"a": [1]}]


def test_a_list_is_read_up_to_its_length_at_the_start():
    items = []

    class Grow:
        def model_dump(self):
            items.append(99)
            return "grew"

    items.extend([Grow(), 1])
    assert t.json_roundtrip(items) == ["grew", 1]

    shrinking = []

    class Shrink:
        def model_dump(self):
            del shrinking[1:]
            return "shrank"

    shrinking.extend([Shrink(), 1, 2])
    assert t.json_roundtrip(shrinking) == ["shrank"]


def test_a_dict_that_changes_size_while_read_is_an_internal_failure():
    d = {}

    class Grow:
        def model_dump(self):
            d["new"] = 1
            return 1

    d["a"] = Grow()
    d["b"] = 2
    with pytest.raises(BaseException, match="dictionary changed size during iteration") as info:
        t.json_roundtrip(d)
    assert not isinstance(info.value, Exception)


def test_item_pairs():
    assert t.items_to_pairs({"a": 1, "b": [2]}.items()) == [("a", 1), ("b", [2])]
    assert t.items_to_pairs([("a", 1, "extra")]) == [("a", 1)]
    with pytest.raises(TypeError, match="'list' object is not an instance of 'tuple'"):
        t.items_to_pairs([["a", 1]])
    with pytest.raises(TypeError, match="'int' object is not an instance of 'str'"):
        t.items_to_pairs([(1, 1)])
    with pytest.raises(IndexError):
        t.items_to_pairs([("a",)])


@pytest.mark.parametrize(
    "name, expected",
    [("pytest", __import__("pytest").__version__), ("surely_not_installed_xyz", None), ("math", None), ("json.decoder", None)],
)
def test_module_version(name, expected):
    assert t.module_version(name) == expected


def test_module_version_returns_other_import_failures(tmp_path, monkeypatch):
    (tmp_path / "broken_dep_mod.py").write_text("raise ImportError('broken dependency')\n")
    (tmp_path / "tuple_version_mod.py").write_text("__version__ = (1, 2)\n")
    monkeypatch.syspath_prepend(str(tmp_path))
    with pytest.raises(ImportError, match="broken dependency"):
        t.module_version("broken_dep_mod")
    assert t.module_version("tuple_version_mod") is None
