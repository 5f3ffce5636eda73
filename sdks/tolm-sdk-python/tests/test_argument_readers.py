"""Observation payloads, query parameters and connection identifiers read from Python."""

import collections
import dataclasses
import json
import math

import pytest

import _tolm_testing as t


def invalid(fn, *args):
    with pytest.raises(t.TolmError) as info:
        fn(*args)
    e = info.value
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert list(e.details) == ["field", "reason"]
    return e.details["field"], e.details["reason"]


@dataclasses.dataclass
class Point:
    x: int
    y: int


class Model:
    def model_dump_json(self):
        return '{"m": 1}'


class BadModel:
    def model_dump_json(self):
        return 5


@pytest.mark.parametrize(
    "payload, text",
    [
        ({"a": 1, "b": [1, 2]}, json.dumps({"a": 1, "b": [1, 2]})),
        (Point(1, 2), json.dumps({"x": 1, "y": 2})),
        (Model(), '{"m": 1}'),
        (collections.OrderedDict(z=1), '{"z": 1}'),
    ],
)
def test_payloads(payload, text):
    assert t.payload_text("row", payload) == text


@pytest.mark.parametrize(
    "payload, reason",
    [
        ([1], "expected a mapping, dataclass instance, or Pydantic model"),
        (Point, "expected a mapping, dataclass instance, or Pydantic model"),
        ({1: "x"}, "mapping key 1 is not a str"),
        ({"a": math.nan}, "ValueError: Out of range float values are not JSON compliant"),
        (BadModel(), "TypeError: 'int' object is not an instance of 'str'"),
    ],
)
def test_refused_payloads(payload, reason):
    assert invalid(t.payload_text, "row", payload) == ("row", reason)


def test_payload_lists():
    assert t.payload_list_text("media", []) == "[]"
    assert t.payload_list_text("media", [{"a": 1}, {"b": 2}]) == '[{"a": 1},{"b": 2}]'
    assert invalid(t.payload_list_text, "media", {"a": 1}) == ("media", "expected a list of media descriptors")
    assert invalid(t.payload_list_text, "media", [{"a": 1}, [2]])[1] == (
        "expected a mapping, dataclass instance, or Pydantic model"
    )


def test_query_params():
    assert t.query_params([None, True, 3, 2.5, "s"]) == [
        ("Null", None),
        ("Bool", True),
        ("Int", 3),
        ("Float", 2.5),
        ("Text", "s"),
    ]
    assert t.query_params() == [] == t.query_params(None)
    assert t.query_params((1, 2)) == [("Int", 1), ("Int", 2)]
    assert invalid(t.query_params, [object()]) == ("params[0]", "must be None, bool, int, float, or str")
    field, reason = invalid(t.query_params, [1, 2**70])
    assert field == "params[1]" and reason.startswith("OverflowError: ")


@pytest.mark.parametrize("params", ["abc", {"a": 1}, {1, 2}, (i for i in range(2))])
def test_query_params_refuse_non_sequences(params):
    with pytest.raises(TypeError, match="^argument 'params': "):
        t.query_params(params)


V7 = "01890a5d-ac96-774b-bcce-b302099a8057"


@pytest.mark.parametrize(
    "text", [V7, V7.upper(), V7.replace("-", ""), "{" + V7 + "}", "urn:uuid:" + V7]
)
def test_connection_ids_accept_every_text_form_of_a_v7_uuid(text):
    assert t.connection_id(text) == V7


@pytest.mark.parametrize("text", ["0f8fad5b-d9cb-469f-a165-70867728950e", "not a uuid", ""])
def test_other_connection_ids_do_not_match_the_wire_contract(text):
    with pytest.raises(t.TolmError) as info:
        t.connection_id(text)
    assert str(info.value) == "connection_id does not match the wire contract"
    assert list(info.value.details.items()) == [("field", "connection_id"), ("category", "Data")]
