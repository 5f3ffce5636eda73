#!/usr/bin/env python3
"""Fails when an include runs against the library order.

The libraries are declared once, below, bottom first. Each owns the files under its
paths (a folder ends with "/"; "*" stands for any part of a name; the longest matching
path decides). A file may include, with `#include "tolm/..."` or `#include "pelko/..."`, the
headers of its own library and of the libraries before it in the list; an include of a
later library, a header that no component's include/ folder holds, or a source file that
no library owns is reported, one line each, and the check fails.

    python3 scripts/check_includes.py [--root CHECKOUT]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import re
import sys

# Bottom first: the codec; the card model (errors and value rules, then the records, then
# the union of every kind and the graph); the card-file loader; the runtime and the HTTP transport; the client;
# the binding utilities; the agent loop; the card classes; the command line; the module.
LIBRARIES: list[tuple[str, list[str]]] = [
    ("semver", ["shared/tolm-semver/"]),
    ("codec", [
        "tolm-spec/include/tolm/codec/", "tolm-spec/src/codec/",
        "tolm-spec/tests/codec_*", "tolm-spec/tests/yaml_*", "tolm-spec/tests/number_text_test.cc",
    ]),
    ("card-rules", [
        "tolm-spec/include/tolm/error/", "tolm-spec/src/error/",
        "tolm-spec/include/tolm/spec/", "tolm-spec/src/url/",
        "tolm-spec/include/tolm/kesp/", "tolm-spec/src/kesp/ids/",
        # the value rules' sources sit at the top of src/ (as in the tolm-spec-rules target)
        "tolm-spec/src/*.cc",
    ]),
    ("card-records", [
        "tolm-spec/include/tolm/card/", "tolm-spec/src/card/",
        "tolm-spec/include/tolm/agent/", "tolm-spec/src/agent/",
        "tolm-spec/include/tolm/prompt/", "tolm-spec/src/prompt/",
        "tolm-spec/include/tolm/verify/", "tolm-spec/src/verify/", "tolm-spec/src/kesp/eval/",
        "tolm-spec/include/tolm/service/", "tolm-spec/src/service/",
        "tolm-spec/include/tolm/source/", "tolm-spec/src/source/",
        "tolm-spec/include/tolm/ops/", "tolm-spec/src/ops/",
        "tolm-spec/include/tolm/query/", "tolm-spec/src/query/",
    ]),
    ("card-union", [
        "tolm-spec/include/tolm/cardspec/", "tolm-spec/src/cardspec/",
        "tolm-spec/include/tolm/graph/", "tolm-spec/src/graph/",
        # the card model's tests and benchmarks, and anything new in the folder
        "tolm-spec/",
        # the fuzz targets of the readers (card model, codec and versions)
        "fuzz/",
    ]),
    # card files and the workspace file read into submissions; above the whole card model
    ("loader", ["shared/tolm-loader/"]),
    ("runtime", ["shared/tolm-runtime/"]),
    ("http", [
        "shared/tolm-client/include/tolm/client/transport/http_client.h",
        "shared/tolm-client/src/transport/http_client.cc",
        "shared/tolm-client/include/tolm/client/transport/tls_provider.h",
        "shared/tolm-client/src/transport/tls_provider.cc",
        "shared/tolm-client/include/tolm/client/secret.h",
        "shared/tolm-client/src/secret.cc",
        "shared/tolm-client/tests/transport_tls_provider_test.cc",
        "shared/tolm-client/tests/secret_test.cc",
    ]),
    ("client", ["shared/tolm-client/", "testing/"]),
    ("utils", ["shared/tolm-utils/"]),
    ("utils-route", [
        "shared/tolm-utils/include/tolm/utils/py/route.h",
        "shared/tolm-utils/src/py/route.cc",
    ]),
    ("pelko-agent", ["pelko/pelko-agent/"]),
    ("tolm-cards", ["tolm/tolm-cards/"]),
    ("tolm-cli", ["tolm/tolm-cli/"]),
    ("module", ["sdks/tolm-sdk-python/"]),
]

SOURCE_SUFFIXES = {".h", ".hpp", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:tolm|pelko)/[^"]+)"')
SKIPPED_DIRS = {".git", "build", "node_modules", "venv"}


def library_of(relative: str) -> int | None:
    """The position in LIBRARIES of the library owning `relative`, by longest path."""
    best, best_len = None, -1
    for position, (_, paths) in enumerate(LIBRARIES):
        for path in paths:
            if "*" in path:
                matches = re.fullmatch("[^/]*".join(map(re.escape, path.split("*"))), relative) is not None
            else:
                matches = relative.startswith(path) if path.endswith("/") else relative == path
            if matches and len(path) > best_len:
                best, best_len = position, len(path)
    return best


def walk(root: pathlib.Path):
    """Every source file and every include/ folder of the checkout, build folders skipped."""
    files, include_dirs = [], []
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        here = pathlib.Path(folder)
        if here.name == "include":
            include_dirs.append(here)
        files.extend(here / n for n in sorted(names) if pathlib.Path(n).suffix in SOURCE_SUFFIXES)
    return files, include_dirs


def check(root: pathlib.Path) -> list[str]:
    files, include_dirs = walk(root)
    problems = []
    for path in files:
        relative = path.relative_to(root).as_posix()
        owner = library_of(relative)
        text = path.read_text(encoding="utf-8", errors="replace")
        if owner is None:
            if INCLUDE.search(text) or relative.endswith((".cc", ".cpp")):
                problems.append(f"{relative}: belongs to no library of scripts/check_includes.py")
            continue
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            target = next((d / header for d in include_dirs if (d / header).is_file()), None)
            if target is None:
                problems.append(f"{relative}:{number}: includes \"{header}\", which no include/ folder holds")
                continue
            used = library_of(target.relative_to(root).as_posix())
            if used is None:
                problems.append(f"{relative}:{number}: includes \"{header}\", which belongs to no library")
            elif used > owner:
                problems.append(
                    f"{relative}:{number}: {LIBRARIES[owner][0]} includes \"{header}\" of "
                    f"{LIBRARIES[used][0]}, a library above it")
    return problems


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    args = parser.parse_args(argv)
    problems = check(args.root.resolve())
    for problem in problems:
        print(f"include order: {problem}")
    if problems:
        print(f"include order: {len(problems)} finding(s) against the library order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
