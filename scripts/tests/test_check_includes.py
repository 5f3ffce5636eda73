"""The include-order check of the test command: a small tree per case, checked as a checkout."""

import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "check_includes.py"

# Headers every case starts from: one per library level that the cases include.
BASE = {
    "tolm-spec/include/tolm/codec/value.h": "",
    "tolm-spec/include/tolm/card/envelope.h": '#include "tolm/codec/value.h"\n',
    "shared/tolm-client/include/tolm/client/client.h": '#include "tolm/card/envelope.h"\n',
    "pelko/pelko-agent/include/pelko/agent/loop.h": '#include "tolm/client/client.h"\n',
}


def run(root: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)],
                          capture_output=True, text=True, check=False)


def tree(tmp_path: pathlib.Path, files: dict) -> pathlib.Path:
    for name, text in {**BASE, **files}.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return tmp_path


@pytest.mark.parametrize("files, expected", [
    # A record header including the codec, a client source including a record, a test of
    # the client including its own headers: all downward or level.
    ({"tolm-spec/src/card/envelope.cc": '#include "tolm/card/envelope.h"\n',
      "shared/tolm-client/tests/client_test.cc": '#include "tolm/client/client.h"\n#include <vector>\n',
      "sdks/tolm-sdk-python/src/module.cc": '#include "pelko/agent/loop.h"\n',
      "build/generated.cc": '#include "tolm/nowhere.h"\n'},
     None),
    # The codec including a record, and a record including the agent loop: upward.
    ({"tolm-spec/include/tolm/codec/record.h": '#include "tolm/codec/value.h"\n#include "tolm/card/envelope.h"\n'},
     'tolm-spec/include/tolm/codec/record.h:2: codec includes "tolm/card/envelope.h" of card-records'),
    ({"tolm-spec/src/card/envelope.cc": '  #  include "pelko/agent/loop.h"\n'},
     'tolm-spec/src/card/envelope.cc:1: card-records includes "pelko/agent/loop.h" of pelko-agent'),
    # Tests named for the codec sit at the codec's level, the card model's others above.
    ({"tolm-spec/tests/codec_json_test.cc": '#include "tolm/card/envelope.h"\n',
      "tolm-spec/tests/card_envelope_test.cc": '#include "tolm/card/envelope.h"\n'},
     'tolm-spec/tests/codec_json_test.cc:1: codec includes "tolm/card/envelope.h" of card-records'),
    # The client's tests sit at the client's level too.
    ({"shared/tolm-client/tests/client_test.cc": '#include "pelko/agent/loop.h"\n'},
     'shared/tolm-client/tests/client_test.cc:1: client includes "pelko/agent/loop.h" of pelko-agent'),
    # A header that no include/ folder holds, and a source that no library owns.
    ({"shared/tolm-client/src/client.cc": '#include "tolm/client/missing.h"\n'},
     'shared/tolm-client/src/client.cc:1: includes "tolm/client/missing.h", which no include/ folder holds'),
    ({"elsewhere/tool.cc": "int main() {}\n"},
     "elsewhere/tool.cc: belongs to no library"),
])
def test_include_order(tmp_path, files, expected):
    result = run(tree(tmp_path, files))
    if expected is None:
        assert result.returncode == 0, result.stdout
        assert result.stdout == ""
    else:
        assert result.returncode == 1
        assert f"include order: {expected}" in result.stdout.splitlines()[0]
        assert result.stdout.splitlines()[-1] == "include order: 1 finding(s) against the library order"


def test_the_checkout_follows_the_order():
    result = run(SCRIPT.parent.parent)
    assert result.returncode == 0, result.stdout
