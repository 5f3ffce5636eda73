import subprocess
import sys


def test_extension_imports_in_a_fresh_interpreter(tmp_path):
    # Run from an unrelated directory: the package must be found through the environment.
    code = (
        "import types, tolm._tolm as m, tolm\n"
        "assert isinstance(m, types.ModuleType)\n"
        "assert m.__name__ == 'tolm._tolm'\n"
        "assert tolm._tolm is m\n"
        "print(m.__name__)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "tolm._tolm"
