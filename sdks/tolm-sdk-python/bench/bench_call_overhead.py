"""Call overhead of the binding layer, compared in one run with plain Python calls.

Run after a build (the `_tolm_testing` module is built with the tests):

    build/venv/bin/python sdks/tolm-sdk-python/bench/bench_call_overhead.py

Prints nanoseconds per call (best of several repeats) and the ratio of each bound call
to a builtin method call without arguments. Not part of the test command.
"""

import timeit

import _tolm_testing as t
import tolm._tolm as m


def plain():
    pass


def plain_args(code, message, details=None):
    return None


counter = t.Counter()
empty_list = []
cases = [
    ("python function, no arguments", lambda: plain),
    ("python function, 2 arguments", lambda: plain_args),
    ("builtin method, no arguments ([].copy)", lambda: empty_list.copy),
    ("builtin function, 1 argument (len)", lambda: len),
    ("bound no-op method (Counter.noop)", lambda: counter.noop),
    ("bound method, 1 positional argument (Counter.add)", lambda: counter.add),
    ("module function, 1 argument (timestamp_format)", lambda: m.timestamp_format),
    ("build_tolm_error, known code", lambda: m.build_tolm_error),
    ("build_tolm_error, unknown code with details", lambda: m.build_tolm_error),
]
statements = [
    "f()",
    "f('TOLM_SPEC_400_VALIDATION', 'bad')",
    "f()",
    "f(())",
    "f()",
    "f(1)",
    "f('TIMESTAMP_TZ')",
    "f('TOLM_SPEC_400_VALIDATION', 'bad input')",
    "f('NOPE', 'bad input', {'a': 1})",
]


def measure(fn, stmt, number=200_000, repeat=5):
    timer = timeit.Timer(stmt, globals={"f": fn})
    return min(timer.repeat(repeat=repeat, number=number)) / number * 1e9


def main():
    results = [(name, measure(get(), stmt)) for (name, get), stmt in zip(cases, statements)]
    builtin = results[2][1]
    width = max(len(n) for n, _ in results)
    for name, ns in results:
        print(f"{name:<{width}}  {ns:8.1f} ns/call  {ns / builtin:5.2f}x builtin")


if __name__ == "__main__":
    main()
