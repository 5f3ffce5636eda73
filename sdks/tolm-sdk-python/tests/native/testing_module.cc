// `_tolm_testing`: sample classes and functions declared through the binding layer's
// class machinery, for the pytest suites. Not part of the shipped package.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "fixtures.h"
#include "tolm/utils/py/class.h"
#include "tolm/utils/py/exceptions.h"
#include "tolm/utils/py/module.h"

namespace tolm::testing_module {
namespace {

using namespace tolm::py;

// ---- Counter: tracked, with a constructor ----

struct Counter {
  std::int64_t value = 0;
  std::string label;
};

Result<Counter> make_counter(std::optional<std::int64_t> start) {
  if (start && *start < 0) return std::unexpected(Error::value_error("start must not be negative"));
  return Counter{start.value_or(0), {}};
}
std::int64_t counter_add(Counter& self, std::int64_t n, std::optional<std::int64_t> times) {
  self.value += n * times.value_or(1);
  return self.value;
}
std::int64_t counter_value(const Counter& self) { return self.value; }
std::string counter_label(const Counter& self) { return self.label; }
Result<void> counter_set_label(Counter& self, std::string label) {
  self.label = std::move(label);
  return {};
}
void counter_noop(const Counter&) {}
Counter counter_zero() { return Counter{}; }
// Calls `callback()` while holding a shared borrow of the counter.
Result<Ref> counter_hold(const Counter&, Object callback) {
  Ref r = Ref::steal(PyObject_CallNoArgs(callback.ptr));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}
// Calls `callback()` while holding an exclusive borrow of the counter.
Result<Ref> counter_hold_mut(Counter&, Object callback) {
  Ref r = Ref::steal(PyObject_CallNoArgs(callback.ptr));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}
Result<Ref> counter_options(const Counter&, KwArgs kwargs) {
  if (kwargs.ptr == nullptr) {
    Ref d = Ref::steal(PyDict_New());
    if (!d) return std::unexpected(Error::fetch());
    return d;
  }
  return Ref::borrow(kwargs.ptr);
}
std::string counter_repr(const Counter& self) { return "Counter(" + std::to_string(self.value) + ")"; }

// ---- Pair: frozen, no constructor, equality, subscription ----

struct Pair {
  std::string first;
  std::string second;
};
bool pair_equal(const Pair& a, const Pair& b) { return a.first == b.first && a.second == b.second; }
std::string pair_first(const Pair& p) { return p.first; }
Result<std::string> pair_getitem(const Pair& p, std::string_view key) {
  if (key == "first") return p.first;
  if (key == "second") return p.second;
  return std::unexpected(Error::lazy(PyExc_KeyError, std::string(key)));
}
std::size_t pair_len(const Pair&) { return 2; }
Result<Ref> pair_origin();

struct PairClass {
  using Native = Pair;
  static constexpr std::string_view name = "_tolm_testing.Pair";
  static constexpr std::string_view doc = "A frozen pair of texts.";
  static constexpr InstanceKind kind = InstanceKind::Frozen;
  static constexpr auto members = std::tuple{
      getter<&pair_first>("first", "The first text."),
      equality<&pair_equal>,
      getitem<&pair_getitem>("key"),
      len<[](const Pair& p) -> Result<Py_ssize_t> { return static_cast<Py_ssize_t>(pair_len(p)); }>,
      method<[](std::string first, std::string second) -> Result<Ref> {
        return make_instance<PairClass>(Pair{std::move(first), std::move(second)});
      }>("of(first, second)\n--\n\nA pair of two texts."),
      class_attr<&pair_origin>("ORIGIN"),
  };
};
Result<Ref> pair_origin() { return make_instance<PairClass>(Pair{"", ""}); }

struct CounterClass {
  using Native = Counter;
  static constexpr std::string_view name = "_tolm_testing.Counter";
  static constexpr std::string_view doc = "Counter(start=None)\n--\n\nA counter that only grows.";
  static constexpr auto constructor = &make_counter;
  static constexpr auto members = std::tuple{
      method<&counter_add>("add($self, n, /, *, times=None)\n--\n\nAdds n, times times."),
      method<&counter_noop>("noop($self)\n--\n\nDoes nothing."),
      method<[] { return make_instance<CounterClass>(counter_zero()); }>("zero()\n--\n\nA counter at zero."),
      method<&counter_hold>("hold($self, callback)\n--\n\nCalls callback under a shared borrow."),
      method<&counter_hold_mut>("hold_mut($self, callback)\n--\n\nCalls callback under an exclusive borrow."),
      method<&counter_options>("options($self, **kwargs)\n--\n\nThe keywords given."),
      method<[](const Counter&, std::string first, std::optional<std::string> second) -> Result<Ref> {
        return make_instance<PairClass>(Pair{std::move(first), second.value_or("")});
      }>("pair($self, first, second=None)\n--\n\nA Pair."),
      getter<&counter_value>("value", "The count."),
      property<&counter_label, &counter_set_label>("label", "A label."),
      repr<&counter_repr>,
  };
};

// ---- Holder: tracked, garbage-collected, weak references, holds a Python object ----

struct Holder {
  Ref held;
  int traverse(visitproc visit, void* arg) const {
    Py_VISIT(held.get());
    return 0;
  }
  void clear() { held.reset(); }
};
struct HolderClass {
  using Native = Holder;
  static constexpr std::string_view name = "_tolm_testing.Holder";
  static constexpr std::string_view doc = "Holder(obj)\n--\n\nHolds one object.";
  static constexpr bool weakref = true;
  static constexpr auto constructor = +[](Object obj) { return Holder{Ref::borrow(obj.ptr)}; };
  static constexpr auto members = std::tuple{
      getter<[](const Holder& h) { return h.held ? h.held : Ref::borrow(Py_None); }>("held", "The held object."),
  };
};

// ---- module functions ----

std::string describe(Object a, std::optional<Object> b, std::int64_t c, std::optional<std::string> d) {
  std::string out = "a";
  if (b) out += ",b";
  out += ",c=" + std::to_string(c);
  if (d) out += ",d=" + *d;
  (void)a;
  return out;
}
void noop() {}
std::int64_t counter_of(InstanceOf<CounterClass> counter) { return counter.value->value; }
std::int64_t fail_with_cpp_exception(std::string text) { throw std::runtime_error(text); }
Result<int> fail_internally(std::string text) { return std::unexpected(Error::internal(std::move(text))); }
// A body failing with the runtime's own error: raised as an internal failure.
std::expected<int, runtime::RuntimeError> fail_in_runtime(std::string text) {
  return std::unexpected(runtime::RuntimeError(runtime::RuntimeError::Kind::BuildFailed, std::move(text)));
}
// Calls `fn()`; an exception it raises comes back into native code and is raised again.
Result<Ref> call_back(Object fn) {
  Ref r = Ref::steal(PyObject_CallNoArgs(fn.ptr));
  if (!r) return std::unexpected(Error::fetch());
  return r;
}
std::string error_text_of(Object fn) {
  Ref r = Ref::steal(PyObject_CallNoArgs(fn.ptr));
  if (r) return "no error";
  return Error::fetch().error_text();
}
int gil_count() { return gil_hold_count(); }
// Its arguments as given, each omitted one as its default.
Result<Ref> defaults(Object i, Object f, Object s, Object on, Object off, Object none) {
  Ref t = Ref::steal(Py_BuildValue("(OOOOOO)", i.ptr, f.ptr, s.ptr, on.ptr, off.ptr, none.ptr));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

constexpr auto kModuleFunctions = std::tuple{
    function<&describe>("describe(a, b=None, *, c, d=None)\n--\n\nDescribes its arguments."),
    function<&noop>("noop()\n--\n\nDoes nothing."),
    function<&counter_of>("counter_of(counter)\n--\n\nThe value of a Counter."),
    function<&fail_with_cpp_exception>("fail_with_cpp_exception(text)\n--\n\nThrows."),
    function<&fail_internally>("fail_internally(text)\n--\n\nFails internally."),
    function<&fail_in_runtime>("fail_in_runtime(text)\n--\n\nFails with a runtime error."),
    function<&call_back>("call_back(fn)\n--\n\nCalls fn."),
    function<&error_text_of>("error_text_of(fn)\n--\n\nThe error text of what fn raises."),
    function<&gil_count>("gil_count()\n--\n\nThe GIL-hold count."),
    function<&defaults>("defaults(i=3, f=-1.5, s='x', /, on=True, *, off=False, none=None)\n--\n\nIts arguments."),
};

Result<void> exec_steps(PyObject* m) {
  // Its own copies: the binding layer is linked into this module separately from _tolm.
  TOLM_TRY(add_exception_types(m));
  TOLM_TRY(add_class<CounterClass>(m));
  TOLM_TRY(add_class<PairClass>(m));
  TOLM_TRY(add_class<HolderClass>(m));
  TOLM_TRY(add_functions<kModuleFunctions>(m));
  TOLM_TRY(add_bridge_fixtures(m));
  TOLM_TRY(add_conversion_fixtures(m));
  TOLM_TRY(add_error_fixtures(m));
  TOLM_TRY(add_argument_fixtures(m));
  TOLM_TRY(add_transport_fixtures(m));
  TOLM_TRY(add_roundtrip_fixtures(m));
  return {};
}

int exec_module(PyObject* m) noexcept {
  return detail::guarded_status([&] { return exec_steps(m); });
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(&exec_module)}, {0, nullptr}};
PyModuleDef def = {PyModuleDef_HEAD_INIT, "_tolm_testing", "Binding-layer test fixtures.", 0, nullptr, slots,
                   nullptr, nullptr, nullptr};

}  // namespace
}  // namespace tolm::testing_module

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tolm_testing() {
  return PyModuleDef_Init(&tolm::testing_module::def);
}
