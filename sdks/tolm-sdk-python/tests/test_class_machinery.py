"""Call wrappers, argument binding, borrows and type objects of the class machinery."""

import gc
import weakref

import pytest

import _tolm_testing as t


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda c: c.add(), "Counter.add() missing 1 required positional argument: 'n'"),
        (lambda c: c.add(1, 2), "Counter.add() takes 1 positional arguments but 2 were given"),
        (lambda c: c.add(1, bogus=2), "Counter.add() got an unexpected keyword argument 'bogus'"),
        (
            lambda c: c.add(n=1),
            "Counter.add() got some positional-only arguments passed as keyword arguments: 'n'",
        ),
        (lambda c: c.add("x"), "argument 'n': 'str' object cannot be interpreted as an integer"),
        (lambda c: c.pair(), "Counter.pair() missing 1 required positional argument: 'first'"),
        (lambda c: c.pair("a", "b", "c"), "Counter.pair() takes from 1 to 2 positional arguments but 3 were given"),
        (lambda c: c.pair("a", first="b"), "Counter.pair() got multiple values for argument 'first'"),
        (lambda c: c.pair(5), "argument 'first': 'int' object is not an instance of 'str'"),
        (lambda c: c.pair(None), "argument 'first': 'None' is not an instance of 'str'"),
        (lambda c: t.Counter("x"), "argument 'start': 'str' object cannot be interpreted as an integer"),
        (lambda c: t.Counter(1, 2), "Counter.__new__() takes from 0 to 1 positional arguments but 2 were given"),
        (lambda c: t.describe(1), "describe() missing 1 required keyword argument: 'c'"),
        (lambda c: t.describe(), "describe() missing 1 required positional argument: 'a'"),
        (lambda c: t.describe(1, 2, 3, c=1), "describe() takes from 1 to 2 positional arguments but 3 were given"),
        # Callables without parameters use the interpreter's no-argument calling form.
        (lambda c: t.noop(1), "_tolm_testing.noop() takes no arguments (1 given)"),
        (lambda c: c.noop(1), "Counter.noop() takes no arguments (1 given)"),
        (lambda c: t.counter_of(5), "argument 'counter': 'int' object is not an instance of 'Counter'"),
        (lambda c: t.counter_of(None), "argument 'counter': 'None' is not an instance of 'Counter'"),
    ],
)
def test_argument_errors_use_the_interpreters_wording(call, message):
    with pytest.raises(TypeError) as info:
        call(t.Counter())
    assert str(info.value) == message


def test_an_argument_conversion_error_is_the_cause_of_the_argument_error():
    with pytest.raises(TypeError) as info:
        t.Counter().add("x")
    cause = info.value.__cause__
    assert type(cause) is TypeError
    assert str(cause) == "'str' object cannot be interpreted as an integer"


def test_arguments_bind_by_position_and_by_name():
    c = t.Counter(2)
    assert c.add(3) == 5
    assert c.add(1, times=3) == 8
    assert t.describe(1, c=2) == "a,c=2"
    assert t.describe(a=1, b=None, c=3, d="x") == "a,c=3,d=x"
    assert t.describe(1, 2, d="y", c=4) == "a,b,c=4,d=y"
    assert t.counter_of(c) == 8
    assert c.options() == {}
    assert c.options(x=1, n=2) == {"x": 1, "n": 2}


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: t.defaults(), (3, -1.5, "x", True, False, None)),
        (lambda: t.defaults(4), (4, -1.5, "x", True, False, None)),
        (lambda: t.defaults(4, 2.0, "y", on=None), (4, 2.0, "y", None, False, None)),
        (lambda: t.defaults(none=1, off=2), (3, -1.5, "x", True, 2, 1)),
    ],
)
def test_omitted_parameters_bind_their_signature_defaults(call, expected):
    got = call()
    assert got == expected
    assert [type(v) for v in got] == [type(v) for v in expected]


def test_a_default_object_is_made_once():
    assert t.defaults()[2] is t.defaults()[2]
    assert t.defaults.__text_signature__ == "(i=3, f=-1.5, s='x', /, on=True, *, off=False, none=None)"


def test_conversion_errors_other_than_type_errors_pass_unchanged():
    with pytest.raises(OverflowError):
        t.Counter().add(2**70)
    with pytest.raises(ValueError, match="start must not be negative"):
        t.Counter(-1)


@pytest.mark.parametrize(
    "obj, expected",
    [
        (t.Counter, "(start=None)"),
        (t.Holder, "(obj)"),
        (t.Pair, None),
        (t.Counter.add, "($self, n, /, *, times=None)"),
        (t.Counter.noop, "($self)"),
        (t.Counter.zero, "()"),
        (t.Pair.of, "(first, second)"),
        (t.describe, "(a, b=None, *, c, d=None)"),
    ],
)
def test_text_signatures(obj, expected):
    assert obj.__text_signature__ == expected


def test_docstrings_and_names():
    assert t.Counter.__doc__ == "A counter that only grows."
    assert t.Pair.__doc__ == "A frozen pair of texts."
    assert t.Counter.__module__ == "_tolm_testing"
    assert t.Counter.__name__ == t.Counter.__qualname__ == "Counter"
    assert t.Counter.add.__doc__ == "Adds n, times times."
    assert t.Counter.value.__doc__ == "The count."
    assert t.describe.__module__ == "_tolm_testing"


def test_a_class_without_constructor_cannot_be_called_but_serves_instance_checks():
    with pytest.raises(TypeError, match="cannot create '_tolm_testing.Pair' instances"):
        t.Pair()
    p = t.Counter().pair("a", "b")
    assert isinstance(p, t.Pair)
    assert p.first == "a"


def test_classes_cannot_be_subclassed_and_have_no_instance_dict():
    with pytest.raises(TypeError):
        type("Sub", (t.Counter,), {})
    c = t.Counter()
    with pytest.raises(AttributeError):
        c.extra = 1


def test_properties():
    c = t.Counter(4)
    assert c.value == 4
    c.label = "x"
    assert c.label == "x"
    with pytest.raises(AttributeError):
        c.value = 5
    with pytest.raises(AttributeError, match="^property has no deleter$"):
        del c.label
    with pytest.raises(TypeError, match="'int' object is not an instance of 'str'"):
        c.label = 3


def test_a_shared_borrow_refuses_exclusive_access():
    c = t.Counter()

    def set_label():
        c.label = "x"

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.hold(set_label)
    # Shared borrows may nest.
    assert c.hold(lambda: c.value) == 0
    # The borrow was released on the way out.
    c.label = "y"
    assert c.label == "y"


def test_an_exclusive_borrow_refuses_every_other_access():
    c = t.Counter()
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        c.hold_mut(lambda: c.value)
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.hold_mut(lambda: c.add(1))
    assert c.add(1) == 1


def test_frozen_equality_is_by_value_and_makes_the_class_unhashable():
    a = t.Pair.of("x", "y")
    assert a == t.Pair.of("x", "y")
    assert a != t.Pair.of("x", "z")
    assert (a == 1) is False
    assert (a != 1) is True
    with pytest.raises(TypeError):
        a < t.Pair.of("x", "y")
    with pytest.raises(TypeError, match="unhashable"):
        hash(a)


def test_class_attributes_are_created_once():
    assert t.Pair.ORIGIN is t.Pair.ORIGIN
    assert t.Pair.ORIGIN == t.Pair.of("", "")


def test_subscription_and_length():
    p = t.Pair.of("a", "b")
    assert p["first"] == "a"
    assert len(p) == 2
    with pytest.raises(KeyError):
        p["third"]
    with pytest.raises(TypeError, match="^argument 'key': 'int' object is not an instance of 'str'$"):
        p[1]


def test_repr_and_static_methods():
    assert repr(t.Counter(3)) == "Counter(3)"
    assert isinstance(t.Counter.zero(), t.Counter)
    assert t.Counter().zero().value == 0


def test_weak_references_and_garbage_collection():
    h = t.Holder([1])
    r = weakref.ref(h)
    assert r() is h
    del h
    assert r() is None
    with pytest.raises(TypeError):
        weakref.ref(t.Counter())
    # A cycle through a native holder is collected.
    items = []
    holder = t.Holder(items)
    items.append(holder)
    w = weakref.ref(holder)
    del holder, items
    gc.collect()
    assert w() is None


def test_an_escaping_cpp_exception_becomes_the_internal_failure():
    with pytest.raises(BaseException) as info:
        t.fail_with_cpp_exception("kaputt")
    assert not isinstance(info.value, Exception)
    assert type(info.value).__name__ == "InternalFailure"
    assert str(info.value) == "kaputt"
    with pytest.raises(BaseException, match="^deliberate$") as info:
        t.fail_internally("deliberate")
    assert not isinstance(info.value, Exception)
    with pytest.raises(BaseException, match="^no runtime$") as info:
        t.fail_in_runtime("no runtime")
    assert type(info.value).__name__ == "InternalFailure"


def test_an_internal_failure_coming_back_through_python_is_reported_and_raised_again(capfd):
    def inner():
        t.fail_internally("deep")

    with pytest.raises(BaseException, match="^deep$") as info:
        t.call_back(inner)
    assert type(info.value).__name__ == "InternalFailure"
    assert "went through Python code" in capfd.readouterr().err


def test_python_exceptions_from_callbacks_pass_through_unchanged():
    class Boom(Exception):
        pass

    def raise_boom():
        raise Boom("x")

    with pytest.raises(Boom):
        t.call_back(raise_boom)


@pytest.mark.parametrize(
    "exc, text",
    [
        (ValueError("boom"), "ValueError: boom"),
        (KeyError("k"), "KeyError: 'k'"),
    ],
)
def test_python_error_text(exc, text):
    def raise_it():
        raise exc

    assert t.error_text_of(raise_it) == text


def test_python_error_text_when_str_fails():
    class Odd(Exception):
        def __str__(self):
            raise RuntimeError("no")

    def raise_it():
        raise Odd()

    assert t.error_text_of(raise_it) == "test_python_error_text_when_str_fails.<locals>.Odd: <exception str() failed>"


def test_the_gil_hold_count_is_one_inside_a_call():
    assert t.gil_count() == 1
