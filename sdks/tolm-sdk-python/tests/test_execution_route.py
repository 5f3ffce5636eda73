"""The execution route of an agent read from a Python dict."""

import pytest

import _tolm_testing as t

IDENTIFIER = "identifier must match [a-z][a-z0-9_-]{2,63}"


@pytest.mark.parametrize(
    "route, expected",
    [
        ({"kind": "native"}, ("native",)),
        ({"kind": "tolm_gateway", "deployment": "prod-eu_1"}, ("tolm_gateway", "prod-eu_1")),
        ({"deployment": "prod-eu_1", "kind": "tolm_gateway"}, ("tolm_gateway", "prod-eu_1")),
        ({"kind": "tolm_gateway", "deployment": "a" * 64}, ("tolm_gateway", "a" * 64)),
        ({"kind": "tolm_gateway", "deployment": "abc"}, ("tolm_gateway", "abc")),
    ],
)
def test_routes(route, expected):
    assert t.execution_route("execution_route", route) == expected


class Sub(dict):
    pass


def test_dict_subclass():
    assert t.execution_route("route", Sub(kind="native")) == ("native",)


@pytest.mark.parametrize(
    "route, reason",
    [
        ({"kind": "native", "deployment": "d"}, "unknown field `deployment`, there are no fields"),
        ({"kind": "tolm_gateway"}, "missing field `deployment`"),
        ({}, "missing field `kind`"),
        ({"deployment": "eu-main"}, "missing field `kind`"),
        ({"kind": "tolm_gateway", "deployment": "eu-main", "x": 1}, "unknown field `x`, expected `deployment`"),
        ({"kind": "gateway"}, "unknown variant `gateway`, expected `native` or `tolm_gateway`"),
        ({"kind": 1}, "invalid type: integer `1`, expected variant identifier"),
        ({"kind": None}, "invalid type: null, expected variant identifier"),
        ({"kind": True}, "invalid type: boolean `true`, expected variant identifier"),
        ({"kind": "tolm_gateway", "deployment": 5}, "invalid type: integer `5`, expected a string"),
        ({"kind": "tolm_gateway", "deployment": "ab"}, IDENTIFIER),
        ({"kind": "tolm_gateway", "deployment": "a" * 65}, IDENTIFIER),
        ({"kind": "tolm_gateway", "deployment": "Eu-main"}, IDENTIFIER),
        ({"kind": "tolm_gateway", "deployment": "1eu"}, IDENTIFIER),
    ],
)
def test_refused_routes(route, reason):
    with pytest.raises(t.TolmError) as info:
        t.execution_route("route", route)
    e = info.value
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert e.message == f"route is invalid: {reason}"
    assert dict(e.details) == {"field": "route", "reason": reason}
    assert list(e.details) == ["field", "reason"]


def test_unconvertible_value_is_the_python_error_text():
    route = {"kind": "native"}
    route["x"] = route  # a container that holds itself does not convert
    with pytest.raises(t.TolmError) as info:
        t.execution_route("route", route)
    e = info.value
    assert e.details["field"] == "route"
    assert e.message == "route is invalid: " + e.details["reason"]
    assert e.details["reason"].startswith("ValueError: ")


@pytest.mark.parametrize("route", [["native"], "native", None])
def test_non_dict_fails_in_argument_extraction(route):
    with pytest.raises(TypeError, match="^argument 'route': "):
        t.execution_route("x", route)
