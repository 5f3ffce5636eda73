"""tolm.config: TolmConfig and ConfigDefaults over the workspace file tolm.toml."""

import enum
import os
import pathlib
import sys

import pytest

import tolm._tolm as m
from tolm._tolm.config import ConfigDefaults, TolmConfig

TolmError = m.TolmError


class CardKind(enum.Enum):
    Data = 0
    Model = 1


@pytest.fixture
def workspace(tmp_path, monkeypatch):
    """An isolated directory (a .git marker bounds the search) as the current directory."""
    (tmp_path / ".git").mkdir()
    monkeypatch.chdir(tmp_path)
    return tmp_path


def write(path, text):
    path.write_text(text, encoding="utf-8")
    return path


def test_module_members_and_keys():
    cfg = sys.modules["tolm.config"]
    assert cfg is m.config is sys.modules["tolm._tolm.config"]
    assert cfg.__name__ == "config"
    assert cfg.__all__ == [
        "TolmError", "AgentError", "ToolError", "SessionError", "build_tolm_error", "TolmConfig", "ConfigDefaults",
    ]  # fmt: skip
    assert TolmConfig.__doc__ == "Python-visible wrapper around `TolmConfig`."
    assert ConfigDefaults.__doc__.splitlines()[:3] == [
        "Python-visible read-only view of the workspace `[defaults]` table.",
        "",
        "Kept as a boundary newtype because the deserialized config type must not",
    ]
    assert TolmConfig.load.__text_signature__ == "($cls, path=None)"
    assert TolmConfig.load.__doc__ == "Load `tolm.toml`."
    assert TolmConfig.apply_defaults.__text_signature__ == "($self, metadata, kind)"
    assert TolmConfig.load.__self__ is TolmConfig  # a class method


@pytest.mark.parametrize("cls", [TolmConfig, ConfigDefaults])
def test_classes_cannot_be_called_or_subclassed(cls):
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_load_without_a_file_is_the_empty_configuration(workspace):
    for cfg in (TolmConfig.load(), TolmConfig.load(None), TolmConfig.load(path=None)):
        d = cfg.defaults
        assert d.space is None
        assert d.labels == {} and d.annotations == {}
        assert repr(cfg) == "TolmConfig(space='', kinds=[])"


def test_load_finds_the_file_upward_and_reads_explicit_paths(workspace):
    write(workspace / "tolm.toml", '[defaults]\nspace = "team"\n[kind.Prompt]\nspace = "ppp"\n[kind.Data]\n')
    (workspace / "a" / "b").mkdir(parents=True)
    other = write(workspace / "a" / "other.toml", '[defaults]\nspace = "other"\n')
    os.chdir(workspace / "a" / "b")
    found = TolmConfig.load()
    assert repr(found) == "TolmConfig(space='team', kinds=[\"Data\", \"Prompt\"])"
    for arg in (str(other), other, pathlib.PurePosixPath(other)):
        assert TolmConfig.load(arg).defaults.space == "other"
        assert TolmConfig.load(path=arg).defaults.space == "other"


@pytest.mark.parametrize("bad", [b"tolm.toml", 5])
def test_load_refuses_paths_that_are_not_text(workspace, bad):
    with pytest.raises(TypeError, match="^argument 'path': "):
        TolmConfig.load(bad)


@pytest.mark.parametrize(
    "text, code",
    [
        (None, "TOLM_CFG_400_INVALID_TOML"),  # missing file
        ("[defaults\n", "TOLM_CFG_400_INVALID_TOML"),
        ("[defaults]\nspace = 7\n", "TOLM_CFG_400_SCHEMA_MISMATCH"),
        ("[defaults]\nname = 'x'\n", "TOLM_CFG_400_NAME_DEFAULT_REJECTED"),
    ],
)
def test_load_failures_raise_structured_errors(workspace, text, code):
    path = workspace / "conf.toml"
    if text is not None:
        write(path, text)
    with pytest.raises(TolmError) as info:
        TolmConfig.load(path)
    assert info.value.code == code


def test_a_broken_discovered_file_is_an_error_not_an_empty_configuration(workspace):
    write(workspace / "tolm.toml", "[defaults\n")
    with pytest.raises(TolmError) as info:
        TolmConfig.load()
    assert info.value.code == "TOLM_CFG_400_INVALID_TOML"


def test_defaults_are_fresh_sorted_copies(workspace):
    write(
        workspace / "tolm.toml",
        '[defaults]\nspace = "team"\nlabels = { zeta = "1", alpha-2 = "2", alpha = "3", al = "4" }\n'
        'annotations = { b = "x", A = "y" }\n',
    )
    cfg = TolmConfig.load()
    d1, d2 = cfg.defaults, cfg.defaults
    assert d1 is not d2
    labels = d1.labels
    assert list(labels) == ["al", "alpha", "alpha-2", "zeta"]
    assert list(d1.annotations) == ["A", "b"]
    labels["new"] = "x"
    assert "new" not in d1.labels
    assert d1.space == "team"


def test_apply_defaults_merges_in_place(workspace):
    write(
        workspace / "tolm.toml",
        '[defaults]\nspace = "team"\nlabels = { team = "y", tier = "1" }\n'
        '[kind.Model]\nspace = "models"\nlabels = { env = "dev", team = "x" }\n',
    )
    cfg = TolmConfig.load()

    md = {"name": "card-one", "labels": {"env": "prod"}, "kind": "ignored", "uid": None}
    same = md
    assert cfg.apply_defaults(md, "Model") is None
    assert md is same
    assert md == {
        "name": "card-one", "labels": {"env": "prod", "team": "x", "tier": "1"}, "kind": "ignored", "uid": None,
        "space": "models",
    }  # fmt: skip

    a = {"name": "card-one"}
    b = {"name": "card-one"}
    cfg.apply_defaults(a, "Data")
    cfg.apply_defaults(metadata=b, kind=CardKind.Data)
    assert a == b == {"name": "card-one", "space": "team", "labels": {"team": "y", "tier": "1"}}

    own = {"name": "card-one", "space": "mine-own"}
    cfg.apply_defaults(own, "Model")
    assert own["space"] == "mine-own"

    class Sub(dict):
        pass

    sub = Sub(name="card-one")
    cfg.apply_defaults(sub, "External")
    assert sub["space"] == "team" and isinstance(sub, Sub)


def test_apply_defaults_without_defaults_sorts_labels_and_keeps_empty_maps(workspace):
    cfg = TolmConfig.load()
    labels = {"b": "1", "a": "2"}
    md = {"name": "card-one", "labels": labels}
    cfg.apply_defaults(md, "Data")
    assert list(md["labels"]) == ["a", "b"] and md["labels"] is not labels
    assert list(labels) == ["b", "a"]
    empty = {}
    md = {"name": "card-one", "labels": empty}
    cfg.apply_defaults(md, "Data")
    assert md["labels"] is empty and "space" not in md


@pytest.mark.parametrize(
    "metadata, kind, message",
    [
        ({"name": "card-one"}, "model", "unknown CardKind: model"),
        ({}, "model", "unknown CardKind: model"),
        ({}, "Data", "metadata dict is missing required key `name`"),
        ({"name": None}, "Data", "metadata dict invalid: invalid type: null, expected a string"),
        ({"name": "ab"}, "Data", "metadata dict invalid: identifier must match [a-z][a-z0-9_-]{2,63}"),
        ({"name": "card-one", "labels": None}, "Data", "metadata dict invalid: invalid type: null, expected a map"),
        (
            {"space": "X", "uid": "bad", "name": "card-one"},
            "Data",
            "metadata dict invalid: identifier must match [a-z][a-z0-9_-]{2,63}",
        ),
    ],
)
def test_apply_defaults_refusals(workspace, metadata, kind, message):
    cfg = TolmConfig.load()
    before = dict(metadata)
    with pytest.raises(TolmError) as info:
        cfg.apply_defaults(metadata, kind)
    assert info.value.code == "TOLM_CFG_400_SCHEMA_MISMATCH"
    assert info.value.message == message
    assert info.value.details["path"] == "<metadata-dict>"
    assert metadata == before


def test_apply_defaults_argument_errors(workspace):
    cfg = TolmConfig.load()
    with pytest.raises(TypeError, match="^argument 'metadata': "):
        cfg.apply_defaults([], "Data")
    with pytest.raises(TypeError):
        cfg.apply_defaults({"name": "card-one"})
    with pytest.raises(TypeError):
        cfg.apply_defaults({"name": "card-one"}, "Data", extra=1)
    with pytest.raises(TolmError):
        cfg.apply_defaults({"name": "card-one"}, 5)  # no `name` attribute


VERSION_RULE = "version range is not bound-representable: register-path version must be a triple pin or bare partial"


@pytest.mark.parametrize(
    "extra, message",
    [
        ({"origin": {"repo": "", "commit": "abcdef1", "path": ""}}, None),
        ({"origin": ["repo-a", "abcdef1"]}, None),
        ({"origin": {"repo": "r", "commit": "a" * 40}}, None),
        ({"origin": {"repo": "r", "commit": "ABCDEF1"}}, "origin commit `ABCDEF1` must be 7-40 lowercase hex characters"),
        ({"origin": {"repo": "r", "commit": "abcdef"}}, "origin commit `abcdef` must be 7-40 lowercase hex characters"),
        ({"origin": {"repo": "r", "commit": "a" * 41}}, f"origin commit `{'a' * 41}` must be 7-40 lowercase hex characters"),
        ({"origin": ["repo-a"]}, "invalid length 1, expected struct Origin with 4 elements"),
        ({"origin": ["a", "abcdef1", "p", False, 5]}, "invalid length 5, expected fewer elements in array"),
        ({"origin": {"repo": "r", "commit": "abcdef1", "dirty": None}}, "invalid type: null, expected a boolean"),
        ({"version": "1.4.2"}, None),
        ({"version": "1"}, None),
        ({"version": "1.0"}, None),
        ({"version": "2.0.0-rc.1"}, None),
        ({"version": "1.0.0.0"}, VERSION_RULE),
        ({"version": "v1"}, VERSION_RULE),
        ({"version": "1."}, VERSION_RULE),
        ({"version": ""}, VERSION_RULE),
        (
            {"version": 1.0},
            'invalid type: floating point `1.0`, expected a semver triple pin (e.g. "1.4.2") or bare partial scope '
            '(e.g. "1", "1.0")',
        ),
        ({"bump": "minor"}, None),
        ({"bump": {"pre": {"identifier": "rc"}}}, None),
        ({"bump": "Minor"}, "unknown variant `Minor`, expected one of `major`, `minor`, `patch`, `pre`, `build`, `pre_build`"),
        ({"bump": "pre"}, "invalid type: unit variant, expected struct variant"),
        ({"bump": {"minor": None}}, None),
        ({"bump": {"major": 1}}, "invalid type: integer `1`, expected unit"),
        ({"bump": {}}, "invalid value: map, expected map with a single key"),
        ({"bump": {"pre_build": {"build": "b1"}}}, "missing field `pre`"),
        ({"uid": "0190a4b2-c3d4-4e8f-9a0b-1c2d3e4f5a6b"}, "identifier must be a UUIDv7"),
        ({"uid": "{0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B}"}, None),
        ({"labels": {"k": "a" * 63}}, None),
        ({"labels": {"k": "a" * 64}}, "label value must be empty or a qualified string with at most 63 characters"),
        ({"labels": {"k": "-a"}}, "label value must be empty or a qualified string with at most 63 characters"),
        ({"annotations": {"k": "a" * 4096}}, None),
        ({"annotations": {"k": "a" * 4097}}, "annotation value must be at most 4096 characters"),
    ],
)
def test_apply_defaults_field_rules(workspace, extra, message):
    cfg = TolmConfig.load()
    metadata = {"name": "card-one", **extra}
    if message is None:
        cfg.apply_defaults(metadata, "Data")
        for key, value in extra.items():
            if key not in ("labels",):
                assert metadata[key] == value  # checked, never rewritten
        return
    with pytest.raises(TolmError) as info:
        cfg.apply_defaults(metadata, "Data")
    assert info.value.message == "metadata dict invalid: " + message
