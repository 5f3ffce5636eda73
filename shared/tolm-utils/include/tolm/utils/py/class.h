// Python classes and their call wrappers, declared in a few lines.
//
// A class is a struct describing it; its members are listed once:
//
//   struct Counter { std::int64_t n = 0; };
//
//   Result<Counter> make_counter(std::optional<std::int64_t> start);
//   std::int64_t counter_add(Counter& self, std::int64_t n);        // exclusive borrow
//   std::int64_t counter_value(const Counter& self);                 // shared borrow
//
//   struct CounterClass {
//     using Native = Counter;
//     static constexpr std::string_view name = "tolm._tolm.testing.Counter";
//     static constexpr std::string_view doc = "Counter(start=None)\n--\n\nA counter.";
//     static constexpr InstanceKind kind = InstanceKind::Tracked;
//     static constexpr auto constructor = &make_counter;              // optional
//     static constexpr auto members = std::tuple{
//         method<&counter_add>("add($self, n, times=1)\n--\n\nAdds n, times times."),
//         getter<&counter_value>("value", "The count."),
//     };
//   };
//
//   PyTypeObject* t = type_object<CounterClass>();   // built once per process
//
// `name` is the full dotted name (module path, ".", class name); `doc` starts with the
// constructor's text signature when there is a constructor. A member is one line: its
// body as the template argument, its texts as data. A method's docstring starts with
// its text signature, which is the one place its parameters and their defaults are
// written (signature.h); one whose signature begins with "$self" is an instance method,
// one that begins with "$cls" a class method (its body does not receive the class),
// otherwise a static method. Bodies name their parameters' native types (cast.h); the
// wrappers bind the arguments by the text signature, convert them, take the borrow that
// the body's first parameter asks for (`const Native&`: shared, `Native&`: exclusive,
// `SelfObject<C>`: shared with the Python object), run the body and convert its result.
// A body returns its value, a `Result<T>` or a `std::expected<T, TolmError>`; the
// wrapper raises the error (error.h). Every failure becomes a Python exception; no C++
// exception crosses into the interpreter.
//
// Optional parts of a class struct: `constructor`, `members`, `kind` (Tracked by
// default), `weakref = true` (weak references), and, on the native type, `int
// traverse(visitproc, void*) const` and `void clear()` for garbage-collector support.
//
// Every function here needs the GIL.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "tolm/utils/py/cast.h"
// After Python.h (through cast.h): declares the member-table constants.
#include <structmember.h>
#include "tolm/utils/py/signature.h"

namespace tolm::py {

enum class InstanceKind {
  Tracked,  // has a borrow counter; members borrow shared or exclusive
  Frozen,   // never changes after construction; read without borrowing
};

// ---- instance layout ----

struct InstanceHeader {
  PyObject_HEAD
  // 0: free; n > 0: n shared borrows; -1: one exclusive borrow.
  std::atomic<Py_ssize_t> borrow;
  PyObject* weaklist;
  std::uint8_t ready;  // the native value is constructed
};

template <class T>
struct InstanceLayout {
  InstanceHeader header;
  alignas(T) unsigned char storage[sizeof(T)];

  T& value() { return *std::launder(reinterpret_cast<T*>(storage)); }
};

inline constexpr std::string_view kAlreadyMutablyBorrowed = "Already mutably borrowed";
inline constexpr std::string_view kAlreadyBorrowed = "Already borrowed";

// A shared or exclusive borrow held for one call; released by the destructor.
class Borrow {
 public:
  static Result<Borrow> shared(InstanceHeader* h) {
    Py_ssize_t n = h->borrow.load(std::memory_order_relaxed);
    for (;;) {
      if (n == -1) return std::unexpected(Error::runtime_error(std::string(kAlreadyMutablyBorrowed)));
      if (h->borrow.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return Borrow(h, false);
    }
  }
  static Result<Borrow> exclusive(InstanceHeader* h) {
    Py_ssize_t expected = 0;
    if (!h->borrow.compare_exchange_strong(expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
      return std::unexpected(Error::runtime_error(std::string(kAlreadyBorrowed)));
    return Borrow(h, true);
  }
  static Borrow none() { return Borrow(nullptr, false); }
  Borrow(Borrow&& o) noexcept : h_(std::exchange(o.h_, nullptr)), exclusive_(o.exclusive_) {}
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  Borrow& operator=(Borrow&&) = delete;
  ~Borrow() {
    if (h_ == nullptr) return;
    if (exclusive_) {
      h_->borrow.store(0, std::memory_order_release);
    } else {
      h_->borrow.fetch_sub(1, std::memory_order_release);
    }
  }

 private:
  Borrow(InstanceHeader* h, bool exclusive) : h_(h), exclusive_(exclusive) {}
  InstanceHeader* h_;
  bool exclusive_;
};

// ---- member declarations ----

// A callable (a method here, a module function in module.h); `doc` starts with its text
// signature.
template <auto Fn>
struct Callable {
  const char* doc;
};
template <auto Fn>
constexpr Callable<Fn> method(const char* doc) {
  return {doc};
}

template <auto Get, auto Set>
struct Property {
  const char* name;
  const char* doc;
};
// A read-only property: `R get(const Native&)`.
template <auto Get>
constexpr Property<Get, nullptr> getter(const char* name, const char* doc) {
  return {name, doc};
}
// A read-write property: `R get(const Native&)`, `Result<void> set(Native&, T value)`.
template <auto Get, auto Set>
constexpr Property<Get, Set> property(const char* name, const char* doc) {
  return {name, doc};
}

// Special methods: `R repr(const Native&)`, `R str(const Native&)`,
// `Result<Py_ssize_t> len(const Native&)`, `bool equal(const Native&, const Native&)`
// (== and != between instances; other comparisons and other operands give
// NotImplemented; the class becomes unhashable), `R getitem(const Native&, Key)` with the
// key bound as the parameter `key_name`.
template <auto Fn>
struct Repr {};
template <auto Fn>
inline constexpr Repr<Fn> repr{};
template <auto Fn>
struct StrSlot {};
template <auto Fn>
inline constexpr StrSlot<Fn> str{};
template <auto Fn>
struct Len {};
template <auto Fn>
inline constexpr Len<Fn> len{};
template <auto Fn>
struct Equality {};
template <auto Fn>
inline constexpr Equality<Fn> equality{};
template <auto Fn>
struct GetItem {
  const char* key_name;
};
template <auto Fn>
constexpr GetItem<Fn> getitem(const char* key_name) {
  return {key_name};
}
// A class attribute created once, right after the type: `Result<Ref> make()`.
template <auto Fn>
struct ClassAttr {
  const char* name;
};
template <auto Fn>
constexpr ClassAttr<Fn> class_attr(const char* name) {
  return {name};
}

// The instance and its Python object, for bodies that need both (shared borrow).
template <class C>
struct SelfObject {
  PyObject* object;
  const typename C::Native& value;
};

// A parameter typed as a class: the object after a type check, without borrowing.
template <class C>
struct InstanceOf {
  PyObject* object = nullptr;
  const typename C::Native* value = nullptr;
};

template <class C>
PyTypeObject* type_object();

namespace detail {

template <class F>
struct fn_traits : fn_traits<decltype(&std::remove_cvref_t<F>::operator())> {};  // lambdas
template <class R, class L, class... A>
struct fn_traits<R (L::*)(A...) const> : fn_traits<R (*)(A...)> {};
template <class R, class L, class... A>
struct fn_traits<R (L::*)(A...) const noexcept> : fn_traits<R (*)(A...)> {};
template <class R, class... A>
struct fn_traits<R (*)(A...)> {
  using ret = R;
  using args = std::tuple<A...>;
  static constexpr std::size_t arity = sizeof...(A);
};
template <class R, class... A>
struct fn_traits<R (*)(A...) noexcept> : fn_traits<R (*)(A...)> {};

template <class C>
constexpr InstanceKind kind_of() {
  if constexpr (requires { C::kind; }) {
    return C::kind;
  } else {
    return InstanceKind::Tracked;
  }
}
template <class C>
constexpr bool has_weakref() {
  if constexpr (requires { C::weakref; }) {
    return C::weakref;
  } else {
    return false;
  }
}
template <class C>
constexpr bool has_constructor() {
  return requires { C::constructor; };
}
template <class T>
constexpr bool has_gc() {
  return requires(const T& t, T& m, visitproc v, void* a) {
    { t.traverse(v, a) } -> std::same_as<int>;
    m.clear();
  };
}
template <class C>
constexpr std::string_view short_name() {
  std::size_t dot = C::name.rfind('.');
  return dot == std::string_view::npos ? C::name : C::name.substr(dot + 1);
}

template <class C>
InstanceLayout<typename C::Native>* layout(PyObject* o) {
  return reinterpret_cast<InstanceLayout<typename C::Native>*>(o);
}

// The one place where a body's outcome reaches the interpreter: a value is handed back
// as `Out`, an error is raised (a structured error through its translation in
// `Error::restore`), and a C++ exception escaping the body becomes the internal-failure
// exception (the process aborts with "uncaught panic at ffi boundary" if even that
// fails). Returns `failure` after raising.
// GCC 12 reports a false "may be used uninitialized" for the Python references inside
// an `std::expected` whose error branch it cannot follow through the inlined body.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class Out, class F>
Out guarded_call(F&& body, Out failure) noexcept {
  CallScope scope;
  try {
    auto r = body();
    if (r) {
      if constexpr (std::is_same_v<Out, PyObject*>) {
        return r->release();
      } else if constexpr (std::is_void_v<typename decltype(r)::value_type>) {
        return 0;
      } else {
        return *r;
      }
    }
    std::move(r.error()).restore();
  } catch (...) {
    restore_current_cpp_exception();
  }
  return failure;
}
#pragma GCC diagnostic pop
// Object-returning slots and calls (body: `Result<Ref>`), status slots (`Result<void>`,
// 0 or -1) and size slots (`Result<Py_ssize_t>`, -1 on failure).
template <class F>
PyObject* guarded(F&& body) noexcept {
  return guarded_call<PyObject*>(std::forward<F>(body), nullptr);
}
template <class F>
int guarded_status(F&& body) noexcept {
  return guarded_call<int>(std::forward<F>(body), -1);
}
template <class F>
Py_ssize_t guarded_size(F&& body) noexcept {
  return guarded_call<Py_ssize_t>(std::forward<F>(body), -1);
}

// Converts the bound arguments to the parameter types of `Fn` after its first `Skip`
// and calls `invoke(converted arguments...)`; the first conversion failure is returned.
template <const Signature& Sig, class Fn, std::size_t Skip, class Invoke>
Result<Ref> with_arguments(PyObject* const* slots, PyObject* kwargs, Invoke&& invoke) {
  using traits = fn_traits<Fn>;
  using Args = typename traits::args;
  constexpr std::size_t n = traits::arity - Skip;
  static_assert(n == bound_slot_count(Sig), "the body's parameters do not match its text signature");
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> Result<Ref> {
    std::tuple<std::optional<std::remove_cvref_t<std::tuple_element_t<Skip + I, Args>>>...> values;
    std::optional<Error> error;
    [[maybe_unused]] auto take = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) -> bool {
      using T = std::remove_cvref_t<std::tuple_element_t<Skip + K, Args>>;
      PyObject* o = K < Sig.count ? slots[K] : kwargs;
      std::string_view pname = K < Sig.count ? Sig.params[K].name : Sig.var_keyword_name;
      auto r = ArgFromPy<T>::extract(o, pname);
      if (!r) {
        error.emplace(std::move(r.error()));
        return false;
      }
      std::get<K>(values).emplace(std::move(*r));
      return true;
    };
    if (!(take(std::integral_constant<std::size_t, I>{}) && ...)) return std::unexpected(std::move(*error));
    return invoke(std::move(*std::get<I>(values))...);
  }(std::make_index_sequence<n>{});
}

// Calls `fn(prefix..., converted bound arguments...)` and converts the result.
template <const Signature& Sig, auto Fn, std::size_t Skip, class... Prefix>
Result<Ref> call_bound(PyObject* const* slots, PyObject* kwargs, Prefix&&... prefix) {
  return with_arguments<Sig, decltype(Fn), Skip>(slots, kwargs, [&](auto&&... a) -> Result<Ref> {
    if constexpr (std::is_void_v<typename fn_traits<decltype(Fn)>::ret>) {
      Fn(std::forward<Prefix>(prefix)..., std::forward<decltype(a)>(a)...);
      return Ref::borrow(Py_None);
    } else {
      return to_py(Fn(std::forward<Prefix>(prefix)..., std::forward<decltype(a)>(a)...));
    }
  });
}

// How a body's first parameter gains the instance.
template <class C, class SelfParam>
struct SelfAccess;
template <class C>
struct SelfAccess<C, const typename C::Native&> {
  template <class Body>
  static Result<Ref> with(PyObject* self, Body&& body) {
    auto* l = layout<C>(self);
    if constexpr (kind_of<C>() == InstanceKind::Frozen) {
      return body(l->value());
    } else {
      TOLM_ASSIGN_OR_RETURN(Borrow b, Borrow::shared(&l->header));
      return body(static_cast<const typename C::Native&>(l->value()));
    }
  }
};
template <class C>
struct SelfAccess<C, typename C::Native&> {
  static_assert(kind_of<C>() == InstanceKind::Tracked, "a frozen class has no exclusive borrows");
  template <class Body>
  static Result<Ref> with(PyObject* self, Body&& body) {
    auto* l = layout<C>(self);
    TOLM_ASSIGN_OR_RETURN(Borrow b, Borrow::exclusive(&l->header));
    return body(l->value());
  }
};
template <class C>
struct SelfAccess<C, SelfObject<C>> {
  template <class Body>
  static Result<Ref> with(PyObject* self, Body&& body) {
    return SelfAccess<C, const typename C::Native&>::with(
        self, [&](const typename C::Native& v) { return body(SelfObject<C>{self, v}); });
  }
};

// The type check of the object passed as the instance.
template <class C>
Result<void> check_self(PyObject* self) {
  PyTypeObject* t = type_object<C>();
  if (t == nullptr) return std::unexpected(Error::fetch());
  if (self == nullptr || !PyObject_TypeCheck(self, t))
    return std::unexpected(Error::type_error(not_an_instance_text(self ? self : Py_None, short_name<C>())));
  return {};
}

template <class C>
using members_of = std::remove_cvref_t<decltype(C::members)>;

// The wrapper of member `I` of class C, chosen by the kind of its declaration.
template <class C, std::size_t I, class D = std::tuple_element_t<I, members_of<C>>>
struct MemberWrap;

template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, Callable<Fn>> {
  static constexpr const char* doc = std::get<I>(C::members).doc;
  static constexpr Signature sig = parse_signature(doc);
  static_assert(sig.valid, "unusable text signature");
  static constexpr CallName call_name{short_name<C>(), sig.name};
  using traits = fn_traits<decltype(Fn)>;
  static inline DefaultObjects defaults;

  static PyObject* fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return guarded([&]() -> Result<Ref> {
      if constexpr (sig.has_self) {
        TOLM_TRY(check_self<C>(self));
      }
      PyObject* slots[bound_slot_count(sig) + 1];
      PyObject* kwargs = nullptr;
      if (!bind_arguments(sig, call_name, defaults, args, nargs, kwnames, slots, sig.var_keyword ? &kwargs : nullptr))
        return std::unexpected(Error::fetch());
      Ref kwargs_owner = Ref::steal(kwargs);
      if constexpr (sig.has_self) {
        using SelfParam = std::tuple_element_t<0, typename traits::args>;
        return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> {
          return call_bound<sig, Fn, 1>(slots, kwargs, std::forward<decltype(s)>(s));
        });
      } else {
        return call_bound<sig, Fn, 0>(slots, kwargs);
      }
    });
  }
  static PyObject* noargs(PyObject* self, PyObject*) noexcept {
    return guarded([&]() -> Result<Ref> {
      TOLM_TRY(check_self<C>(self));
      using SelfParam = std::tuple_element_t<0, typename traits::args>;
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> {
        return call_bound<sig, Fn, 1>(nullptr, nullptr, std::forward<decltype(s)>(s));
      });
    });
  }
  static void add(std::vector<PyMethodDef>& methods, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>&) {
    PyMethodDef def{};
    def.ml_doc = doc;
    if constexpr (sig.has_self && sig.count == 0 && !sig.var_keyword) {
      def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&noargs));
      def.ml_flags = METH_NOARGS;
    } else {
      def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast));
      def.ml_flags = METH_FASTCALL | METH_KEYWORDS | (sig.has_self ? 0 : sig.has_cls ? METH_CLASS : METH_STATIC);
    }
    static const std::string stable_name(sig.name);
    def.ml_name = stable_name.c_str();
    methods.push_back(def);
  }
};

template <class C, std::size_t I, auto Get, auto Set>
struct MemberWrap<C, I, Property<Get, Set>> {
  static PyObject* get(PyObject* self, void*) noexcept {
    return guarded([&]() -> Result<Ref> {
      TOLM_TRY(check_self<C>(self));
      using SelfParam = std::tuple_element_t<0, typename fn_traits<decltype(Get)>::args>;
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> { return to_py(Get(s)); });
    });
  }
  static int set(PyObject* self, PyObject* value, void*) noexcept {
    return guarded_status([&]() -> Result<void> {
      if (value == nullptr) return std::unexpected(Error::lazy(PyExc_AttributeError, "property has no deleter"));
      if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) {
        return std::unexpected(Error::lazy(PyExc_AttributeError, "can't set attribute"));
      } else {
        TOLM_TRY(check_self<C>(self));
        using T = std::remove_cvref_t<std::tuple_element_t<1, typename fn_traits<decltype(Set)>::args>>;
        auto* l = layout<C>(self);
        TOLM_ASSIGN_OR_RETURN(Borrow b, Borrow::exclusive(&l->header));
        TOLM_ASSIGN_OR_RETURN(T v, FromPy<T>::extract(value));
        return Set(l->value(), std::move(v));
      }
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>& getsets) {
    PyGetSetDef def{};
    def.name = std::get<I>(C::members).name;
    def.doc = std::get<I>(C::members).doc;
    def.get = &get;
    if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>) def.set = &set;
    getsets.push_back(def);
  }
};

template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, Repr<Fn>> {
  static PyObject* call(PyObject* self) noexcept {
    return guarded([&]() -> Result<Ref> {
      using SelfParam = std::tuple_element_t<0, typename fn_traits<decltype(Fn)>::args>;
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> { return to_py(Fn(s)); });
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&call)});
  }
};
template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, StrSlot<Fn>> {
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_tp_str, reinterpret_cast<void*>(&MemberWrap<C, I, Repr<Fn>>::call)});
  }
};
template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, Len<Fn>> {
  static Py_ssize_t call(PyObject* self) noexcept {
    return guarded_size([&]() -> Result<Py_ssize_t> {
      auto* l = layout<C>(self);
      TOLM_ASSIGN_OR_RETURN(Borrow b, kind_of<C>() == InstanceKind::Frozen ? Result<Borrow>(Borrow::none())
                                                                           : Borrow::shared(&l->header));
      return Fn(static_cast<const typename C::Native&>(l->value()));
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_mp_length, reinterpret_cast<void*>(&call)});
  }
};
template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, Equality<Fn>> {
  static PyObject* call(PyObject* a, PyObject* b, int op) noexcept {
    return guarded([&]() -> Result<Ref> {
      if (op != Py_EQ && op != Py_NE) return Ref::borrow(Py_NotImplemented);
      PyTypeObject* t = type_object<C>();
      if (t == nullptr) return std::unexpected(Error::fetch());
      if (!PyObject_TypeCheck(a, t) || !PyObject_TypeCheck(b, t)) return Ref::borrow(Py_NotImplemented);
      auto* la = layout<C>(a);
      auto* lb = layout<C>(b);
      constexpr bool frozen = kind_of<C>() == InstanceKind::Frozen;
      TOLM_ASSIGN_OR_RETURN(Borrow ba, frozen ? Result<Borrow>(Borrow::none()) : Borrow::shared(&la->header));
      TOLM_ASSIGN_OR_RETURN(Borrow bb, frozen ? Result<Borrow>(Borrow::none()) : Borrow::shared(&lb->header));
      bool equal = Fn(static_cast<const typename C::Native&>(la->value()),
                      static_cast<const typename C::Native&>(lb->value()));
      return Ref::borrow((op == Py_EQ) == equal ? Py_True : Py_False);
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&call)});
  }
};
template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, GetItem<Fn>> {
  static PyObject* call(PyObject* self, PyObject* key) noexcept {
    return guarded([&]() -> Result<Ref> {
      using Args = typename fn_traits<decltype(Fn)>::args;
      using SelfParam = std::tuple_element_t<0, Args>;
      using K = std::remove_cvref_t<std::tuple_element_t<1, Args>>;
      TOLM_ASSIGN_OR_RETURN(K k, ArgFromPy<K>::extract(key, std::get<I>(C::members).key_name));
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> { return to_py(Fn(s, std::move(k))); });
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_mp_subscript, reinterpret_cast<void*>(&call)});
  }
};
template <class C, std::size_t I, auto Fn>
struct MemberWrap<C, I, ClassAttr<Fn>> {
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>&) {}
  static Result<void> set_on(PyTypeObject* t) {
    TOLM_ASSIGN_OR_RETURN(Ref v, to_py(Fn()));
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(t), std::get<I>(C::members).name, v.get()) != 0)
      return std::unexpected(Error::fetch());
    return {};
  }
};
template <class M>
struct is_class_attr : std::false_type {};
template <auto Fn>
struct is_class_attr<ClassAttr<Fn>> : std::true_type {};

// Calls `f(std::integral_constant<std::size_t, I>{})` for each member index of class C.
template <class C, class F>
void for_each_member(F&& f) {
  if constexpr (requires { C::members; }) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (f(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<std::tuple_size_v<members_of<C>>>{});
  }
}

// ---- type slots ----

template <class C>
struct TypeSlots {
  using T = typename C::Native;
  static constexpr Signature ctor_sig = parse_signature(C::doc);
  static constexpr CallName ctor_name{short_name<C>(), "__new__"};

  static inline DefaultObjects ctor_defaults;

  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwds) noexcept {
    return guarded([&]() -> Result<Ref> {
      static_assert(ctor_sig.valid && !ctor_sig.has_self, "a class with a constructor starts its doc with its text signature");
      PyObject* slots[bound_slot_count(ctor_sig) + 1];
      PyObject* kwargs = nullptr;
      if (!bind_arguments_tuple(ctor_sig, ctor_name, ctor_defaults, args, kwds, slots,
                                ctor_sig.var_keyword ? &kwargs : nullptr))
        return std::unexpected(Error::fetch());
      Ref kwargs_owner = Ref::steal(kwargs);
      using Ctor = std::remove_const_t<decltype(C::constructor)>;
      return with_arguments<ctor_sig, Ctor, 0>(slots, kwargs, [&](auto&&... a) -> Result<Ref> {
        auto made = C::constructor(std::forward<decltype(a)>(a)...);
        if constexpr (requires { made.has_value(); made.error(); }) {
          if (!made) return std::unexpected(Error(std::move(made.error())));
          return allocate(type, std::move(*made));
        } else {
          return allocate(type, std::move(made));
        }
      });
    });
  }

  static Result<Ref> allocate(PyTypeObject* type, T&& value) {
    PyObject* o = type->tp_alloc(type, 0);
    if (o == nullptr) return std::unexpected(Error::fetch());
    auto* l = layout<C>(o);
    new (l->storage) T(std::move(value));
    l->header.borrow.store(0, std::memory_order_relaxed);
    l->header.ready = 1;
    return Ref::steal(o);
  }

  static void dealloc(PyObject* self) noexcept {
    PyTypeObject* type = Py_TYPE(self);
    if constexpr (has_gc<T>()) PyObject_GC_UnTrack(self);
    {
      CallScope scope;
      auto* l = layout<C>(self);
      if (l->header.ready) {
        l->header.ready = 0;
        l->value().~T();
      }
      if constexpr (has_weakref<C>()) {
        if (l->header.weaklist != nullptr) PyObject_ClearWeakRefs(self);
      }
    }
    type->tp_free(self);
    Py_DECREF(type);
  }

  static int traverse(PyObject* self, visitproc visit, void* arg) noexcept {
    Py_VISIT(Py_TYPE(self));
    if constexpr (has_gc<T>()) {
      auto* l = layout<C>(self);
      if (!l->header.ready || l->header.borrow.load(std::memory_order_acquire) == -1) return 0;
      return static_cast<const T&>(l->value()).traverse(visit, arg);
    }
    return 0;
  }

  static int clear(PyObject* self) noexcept {
    if constexpr (has_gc<T>()) {
      auto* l = layout<C>(self);
      if (!l->header.ready) return 0;
      auto b = Borrow::exclusive(&l->header);
      if (!b) return 0;  // in use: the collector retries later
      try {
        l->value().clear();
      } catch (...) {
        restore_current_cpp_exception();
        PyErr_WriteUnraisable(self);
      }
    }
    return 0;
  }
};

template <class C>
PyTypeObject* build_type() {
  using T = typename C::Native;
  static std::vector<PyMethodDef> methods;
  static std::vector<PyGetSetDef> getsets;
  static PyMemberDef weak_members[2] = {};
  std::vector<PyType_Slot> slots;
  methods.clear();
  getsets.clear();
  for_each_member<C>([&](auto i) { MemberWrap<C, i()>::add(methods, slots, getsets); });
  methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
  getsets.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
  if (!C::doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(C::doc.data())});
  if constexpr (has_constructor<C>()) slots.push_back({Py_tp_new, reinterpret_cast<void*>(&TypeSlots<C>::tp_new)});
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&TypeSlots<C>::dealloc)});
  if constexpr (has_gc<T>()) {
    slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(&TypeSlots<C>::traverse)});
    slots.push_back({Py_tp_clear, reinterpret_cast<void*>(&TypeSlots<C>::clear)});
  }
  slots.push_back({Py_tp_methods, methods.data()});
  slots.push_back({Py_tp_getset, getsets.data()});
  if constexpr (has_weakref<C>()) {
    weak_members[0] = PyMemberDef{"__weaklistoffset__", T_PYSSIZET,
                                  static_cast<Py_ssize_t>(offsetof(InstanceHeader, weaklist)), READONLY, nullptr};
    slots.push_back({Py_tp_members, weak_members});
  }
  slots.push_back({0, nullptr});

  unsigned int flags = Py_TPFLAGS_DEFAULT;
  if constexpr (has_gc<T>()) flags |= Py_TPFLAGS_HAVE_GC;
  if constexpr (!has_constructor<C>()) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  PyType_Spec spec{C::name.data(), static_cast<int>(sizeof(InstanceLayout<T>)), 0, flags, slots.data()};
  PyObject* type = PyType_FromSpec(&spec);
  return reinterpret_cast<PyTypeObject*>(type);
}

// Creates the class attributes; runs after the type is in its cell, so that an attribute
// may be an instance of the class itself.
template <class C>
bool set_class_attrs(PyTypeObject* type) {
  bool ok = true;
  for_each_member<C>([&](auto i) {
    if constexpr (is_class_attr<std::tuple_element_t<i(), members_of<C>>>::value) {
      if (!ok) return;
      auto r = MemberWrap<C, i()>::set_on(type);
      if (!r) {
        ok = false;
        std::move(r.error()).restore();
      }
    }
  });
  return ok;
}

void report_class_init_failure(std::string_view class_name);

}  // namespace detail

// The class's type object: built on the first request, then the same object for the
// life of the process (also when the module is imported again). Null with the
// internal-failure exception set when it cannot be built.
template <class C>
PyTypeObject* type_object() {
  static PyTypeObject* cell = nullptr;
  if (cell != nullptr) return cell;
  PyTypeObject* t = detail::build_type<C>();
  if (t == nullptr) {
    detail::report_class_init_failure(detail::short_name<C>());
    return nullptr;
  }
  cell = t;
  if (!detail::set_class_attrs<C>(t)) {
    cell = nullptr;
    Py_DECREF(t);
    detail::report_class_init_failure(detail::short_name<C>());
    return nullptr;
  }
  return cell;
}

// A new instance of class C holding `value`.
template <class C>
Result<Ref> make_instance(typename C::Native value) {
  PyTypeObject* t = type_object<C>();
  if (t == nullptr) return std::unexpected(Error::fetch());
  return detail::TypeSlots<C>::allocate(t, std::move(value));
}

// Views `o` as an instance of C after a type check, without borrowing.
template <class C>
Result<InstanceOf<C>> downcast(PyObject* o) {
  TOLM_TRY(detail::check_self<C>(o));
  return InstanceOf<C>{o, &detail::layout<C>(o)->value()};
}

// Borrows of an instance of C (type-checked) for code outside the wrappers.
template <class C>
Result<Borrow> borrow_shared(PyObject* o) {
  TOLM_TRY(detail::check_self<C>(o));
  if constexpr (detail::kind_of<C>() == InstanceKind::Frozen) {
    return Borrow::none();
  } else {
    return Borrow::shared(&detail::layout<C>(o)->header);
  }
}
template <class C>
Result<Borrow> borrow_exclusive(PyObject* o) {
  TOLM_TRY(detail::check_self<C>(o));
  return Borrow::exclusive(&detail::layout<C>(o)->header);
}

template <class C>
struct FromPy<InstanceOf<C>> {
  static Result<InstanceOf<C>> extract(PyObject* o) { return downcast<C>(o); }
};

}  // namespace tolm::py
