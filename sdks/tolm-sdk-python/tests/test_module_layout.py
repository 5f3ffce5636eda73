"""The import road of `tolm._tolm`: submodules, `__all__`, docstrings and `sys.modules`."""

import subprocess
import sys
import textwrap

import pytest

import tolm._tolm as m

TOP_ALL = [
    "TolmError", "AgentError", "ToolError", "SessionError", "build_tolm_error",
    "run_tolm_cli", "timestamp_format",
    "agent", "cards", "state", "config", "tool", "prompt", "providers", "cli", "client",
    "tessary", "gateway", "observe", "operators", "auth",
]  # fmt: skip

SUBMODULES = [
    ("agent", "agent"),
    ("cards", "cards"),
    ("cards.data", "data"),
    ("cards.model", "model"),
    ("cards.prompt", "prompt"),
    ("cards.agent", "agent"),
    ("state", "state"),
    ("config", "config"),
    ("tool", "tool"),
    ("prompt", "prompt"),
    ("providers", "providers"),
    ("cli", "cli"),
    ("client", "client"),
    ("tessary", "tessary"),
    ("gateway", "gateway"),
    ("observe", "observe"),
    ("operators", "operators"),
    ("auth", "auth"),
]


def resolve(path):
    obj = m
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def test_top_module_all_lists_the_members_in_order():
    expected = [n for n in TOP_ALL if n != "build_tolm_error" or hasattr(m, "build_tolm_error")]
    assert m.__all__ == expected
    for name in m.__all__:
        assert hasattr(m, name)


@pytest.mark.parametrize("path, short", SUBMODULES)
def test_submodules_have_short_names_and_dotted_sys_modules_entries(path, short):
    module = resolve(path)
    assert module.__name__ == short
    assert sys.modules["tolm._tolm." + path] is module


def test_cards_children_are_attached_in_order_and_differ_from_top_level_namesakes():
    assert m.cards.__all__[-4:] == ["data", "model", "prompt", "agent"]
    assert m.cards.agent is not m.agent
    assert m.cards.prompt is not m.prompt


def test_config_is_also_tolm_config():
    assert sys.modules["tolm.config"] is m.config
    assert sys.modules["tolm._tolm.config"] is m.config


@pytest.mark.parametrize(
    "path", ["agent", "tool", "prompt", "config", "cards.data", "cards.model", "cards.prompt", "cards.agent"]
)
def test_every_filled_module_shares_the_same_exception_classes(path):
    module = resolve(path)
    for name in ["TolmError", "AgentError", "ToolError", "SessionError"]:
        assert getattr(module, name) is getattr(m, name)
    assert module.__all__[:4] == ["TolmError", "AgentError", "ToolError", "SessionError"]


def test_docstrings():
    assert m.__doc__.splitlines()[0] == "Native extension entry point mounted as `tolm._tolm`."
    assert "Errors" in m.__doc__
    assert m.state.__doc__ == (
        "Offline, fully hydrated Tolm Card graph. Load a complete local Service bundle without a "
        "registry or network; typed holders are shared across aliases, and artifact descriptors "
        "expose confined local paths without reading payload bytes."
    )
    assert len(m.state.__doc__) == 233


@pytest.mark.parametrize(
    "name, base, doc",
    [
        ("TolmError", Exception, "Base Python exception for structured Tolm errors."),
        ("AgentError", "TolmError", "Agent Tolm error."),
        ("ToolError", "TolmError", "Tool Tolm error."),
        ("SessionError", "TolmError", "Session Tolm error."),
    ],
)
def test_exception_classes(name, base, doc):
    cls = getattr(m, name)
    base = getattr(m, base) if isinstance(base, str) else base
    assert cls.__bases__ == (base,)
    assert cls.__module__ == "tolm._tolm"
    assert cls.__name__ == name
    assert cls.__doc__ == doc


@pytest.mark.parametrize(
    "kind, expected",
    [("TIMESTAMP_TZ", "timestamp-tz"), ("TIMESTAMP_NTZ", "timestamp-ntz"), ("TIMESTAMP_LTZ", "date-time"), ("DATE", None)],
)
def test_timestamp_format(kind, expected):
    assert m.timestamp_format(kind) == expected
    assert m.timestamp_format(kind=kind) == expected


def test_module_functions_are_bound_to_the_top_module():
    assert m.timestamp_format.__module__ == "tolm._tolm"
    assert m.timestamp_format.__self__ is m
    assert m.run_tolm_cli.__text_signature__ == "()"
    assert m.timestamp_format.__text_signature__ == "(kind)"
    with pytest.raises(TypeError, match="^argument 'kind': 'int' object is not an instance of 'str'$"):
        m.timestamp_format(1)


def run_fresh(code, tmp_path):
    out = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], cwd=tmp_path, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    return out.stdout


def test_reimport_gives_new_modules_but_the_same_classes(tmp_path):
    run_fresh(
        """
        import sys, importlib
        import tolm._tolm as first
        err, state = first.TolmError, first.state
        for key in [k for k in sys.modules if k.startswith("tolm._tolm")] + ["tolm.config"]:
            del sys.modules[key]
        import tolm
        del tolm._tolm
        second = importlib.import_module("tolm._tolm")
        assert second is not first
        assert second.state is not state
        assert second.TolmError is err
        assert second.agent.TolmError is err
        """,
        tmp_path,
    )


def test_import_starts_no_thread(tmp_path):
    out = run_fresh(
        """
        import os
        import tolm._tolm
        print(len(os.listdir("/proc/self/task")))
        """,
        tmp_path,
    )
    assert int(out) == 1
