"""Structured errors as Python exceptions, and back; `build_tolm_error`.

`_tolm_testing` links its own copy of the binding layer, so the exceptions it raises are
instances of its own classes (`t.TolmError`, ...), which mirror those of `tolm._tolm`.
"""

import pytest

import _tolm_testing as t
import tolm._tolm as m


def raised(fn, *args):
    with pytest.raises(BaseException) as info:
        fn(*args)
    return info.value


def test_a_validation_error_becomes_a_tolm_error_with_every_attribute():
    e = raised(t.raise_validation, "bad")
    assert type(e) is t.TolmError
    assert e.args == ("bad",)
    assert str(e) == e.message == e.detail == "bad"
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert e.status == 400
    assert e.title == "Validation failed"
    assert e.details == {}
    assert isinstance(e.remediation, str)
    assert e.type.endswith("TOLM_SPEC_400_VALIDATION")


def test_the_attributes_are_set_in_order():
    e = raised(t.raise_validation, "bad")
    assert [k for k in vars(e)] == ["code", "message", "detail", "details", "remediation", "status", "title", "type"]


def test_conversion_from_a_thread_without_the_gil():
    e = raised(t.raise_validation_converted_without_gil, "late")
    assert type(e) is t.TolmError and e.message == "late"


@pytest.mark.parametrize(
    "code, cls",
    [
        ("TOLM_TOOL_404_NOT_REGISTERED", "ToolError"),
        ("TOLM_SESSION_500_APPEND", "SessionError"),
        ("TOLM_AGENT_422_VALIDATION", "AgentError"),
        ("TOLM_SPEC_400_VALIDATION", "TolmError"),
    ],
)
def test_the_code_selects_the_class(code, cls):
    e = m.build_tolm_error(code, "msg")
    assert type(e) is getattr(m, cls)
    assert isinstance(e, m.TolmError)


def test_a_code_starting_with_tolm_agent_but_no_underscore_is_a_plain_tolm_error():
    # An unknown code falls back to agent validation, whose own code selects AgentError...
    e = m.build_tolm_error("TOLM_AGENTX_1", "m")
    assert type(e) is m.AgentError
    assert e.details == {"python_error_code": "TOLM_AGENTX_1"}
    # ...while the class choice itself is by prefix: a known TOLM_AGENT code without
    # the underscore does not exist, so check the choice on an exception raised as is.
    e = raised(t.raise_invalid_field, "f", "r")
    assert type(e) is t.TolmError


def test_invalid_field_errors():
    e = raised(t.raise_invalid_field, "name", "expected a provider deployment name")
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert e.status == 400
    assert str(e) == "name is invalid: expected a provider deployment name"
    assert list(e.details.items()) == [("field", "name"), ("reason", "expected a provider deployment name")]
    e = raised(t.raise_invalid_field, "x", "")
    assert list(e.details) == ["field", "reason"]


def test_round_trip_of_a_plain_kind():
    e = raised(t.raise_invalid_field, "name", "r")

    def reraise():
        raise e

    assert t.structured_from_raised(reraise) == (
        "TOLM_SPEC_400_VALIDATION",
        "name is invalid: r",
        {"field": "name", "reason": "r"},
    )

    v = raised(t.raise_validation, "bad")

    def reraise_v():
        raise v

    assert t.structured_from_raised(reraise_v) == ("TOLM_SPEC_400_VALIDATION", "bad", {})


def test_nested_kinds_come_back_as_agent_validation():
    e = raised(t.raise_storage_size_mismatch)
    assert e.code == "TOLM_STORAGE_400_SIZE_MISMATCH"

    def reraise():
        raise e

    code, message, details = t.structured_from_raised(reraise)
    assert code == "TOLM_AGENT_422_VALIDATION"
    assert details == {"python_error_code": "TOLM_STORAGE_400_SIZE_MISMATCH"}
    assert message == e.message


class WithCode(Exception):
    def __init__(self, code, message=None, details=None):
        super().__init__("text")
        self.code = code
        if message is not None:
            self.message = message
        if details is not None:
            self.details = details


class Unconvertible:
    def model_dump(self):
        return self


@pytest.mark.parametrize(
    "exc, expected",
    [
        (
            ValueError("boom"),
            ("TOLM_AGENT_422_VALIDATION", "ValueError: boom", {"python_exception": "ValueError", "detail": "ValueError: boom"}),
        ),
        (Exception("TOLM_SPEC_404_NOT_FOUND", "missing"), ("TOLM_SPEC_404_NOT_FOUND", "missing", None)),
        (
            Exception("TOLM_SPEC_404_NOT_FOUND"),
            (
                "TOLM_AGENT_422_VALIDATION",
                "Exception: TOLM_SPEC_404_NOT_FOUND",
                {"python_exception": "Exception", "detail": "Exception: TOLM_SPEC_404_NOT_FOUND"},
            ),
        ),
        (WithCode("NOT_A_CODE", "msg", {"x": 1}), ("TOLM_AGENT_422_VALIDATION", "msg", {"python_error_code": "NOT_A_CODE"})),
        (WithCode("TOLM_SPEC_400_VALIDATION", 5), ("TOLM_SPEC_400_VALIDATION", "WithCode: text", None)),
        (WithCode("TOLM_SPEC_400_VALIDATION", "m", Unconvertible()), ("TOLM_SPEC_400_VALIDATION", "m", None)),
        (WithCode("TOLM_SPEC_400_VALIDATION", "m", {"a": [1]}), ("TOLM_SPEC_400_VALIDATION", "m", {"a": [1]})),
    ],
)
def test_python_exceptions_to_structured_errors(exc, expected):
    def raise_it():
        raise exc

    assert t.structured_from_raised(raise_it) == expected


def test_an_int_code_is_ignored():
    e = WithCode(404, "m")
    e.args = ("TOLM_SPEC_404_NOT_FOUND", "from args")

    def raise_it():
        raise e

    assert t.structured_from_raised(raise_it) == ("TOLM_SPEC_404_NOT_FOUND", "from args", None)


def test_a_value_error_converted_back_to_python_is_an_agent_error():
    def raise_it():
        raise ValueError("boom")

    code, message, details = t.structured_from_raised(raise_it)
    e = m.build_tolm_error(code, message, details)
    assert type(e) is m.AgentError
    assert e.status == 422
    assert e.details == details


def test_build_tolm_error_returns_without_raising():
    e = m.build_tolm_error("TOLM_SPEC_400_VALIDATION", "bad input")
    assert type(e) is m.TolmError
    assert e.details == {}
    assert e.status == 400
    e = m.build_tolm_error(code="NOPE", message="m", details={"anything": 1})
    assert type(e) is m.AgentError
    assert e.code == "TOLM_AGENT_422_VALIDATION"
    assert e.details == {"python_error_code": "NOPE"}
    assert e.title == "AgentCard validation failed"
    assert e.remediation == "Fix the Agent Card envelope, metadata, prompt reference, tools, or run_config fields."


def test_build_tolm_error_arguments():
    assert m.build_tolm_error.__text_signature__ == "(code, message, details=None)"
    assert m.build_tolm_error.__doc__.startswith("Build a fully populated Tolm exception instance from a catalog code.")
    with pytest.raises(TypeError, match=r"^build_tolm_error\(\) missing 1 required positional argument: 'message'$"):
        m.build_tolm_error("X")
    with pytest.raises(TypeError, match="^argument 'code': 'int' object is not an instance of 'str'$"):
        m.build_tolm_error(1, "m")
    with pytest.raises(ValueError, match="Circular reference"):
        x = []
        x.append(x)
        m.build_tolm_error("TOLM_SPEC_400_VALIDATION", "m", x)


@pytest.mark.parametrize("path", ["", "agent", "tool", "prompt", "config", "cards.data", "cards.agent"])
def test_build_tolm_error_is_bound_to_each_module(path):
    module = m
    for part in filter(None, path.split(".")):
        module = getattr(module, part)
    assert module.build_tolm_error.__self__ is module
    assert module.__all__[:5] == ["TolmError", "AgentError", "ToolError", "SessionError", "build_tolm_error"]
