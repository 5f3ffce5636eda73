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
//         method<"add($self, n)\n--\n\nAdds n.", &counter_add>,
//         getter<"value", "The count.", &counter_value>,
//     };
//   };
//
//   PyTypeObject* t = type_object<CounterClass>();   // built once per process
//
// `name` is the full dotted name (module path, ".", class name); `doc` starts with the
// constructor's text signature when there is a constructor. A method whose text
// signature begins with "$self" is an instance method, otherwise a static method.
// Bodies name their parameters' native types (cast.h); the wrappers bind the arguments
// by the text signature, convert them, take the borrow that the body's first parameter
// asks for (`const Native&`: shared, `Native&`: exclusive, `SelfObject<C>`: shared with
// the Python object), run the body and convert its result. Every failure becomes a
// Python exception; no C++ exception crosses into the interpreter.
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

// ---- member descriptors ----

template <fixed_string Doc, auto Fn>
struct Method {};
template <fixed_string Doc, auto Fn>
inline constexpr Method<Doc, Fn> method{};

template <fixed_string Name, fixed_string Doc, auto Get, auto Set>
struct Property {};
// A read-only property: `R get(const Native&)`.
template <fixed_string Name, fixed_string Doc, auto Get>
inline constexpr Property<Name, Doc, Get, nullptr> getter{};
// A read-write property: `R get(const Native&)`, `Result<void> set(Native&, T value)`.
template <fixed_string Name, fixed_string Doc, auto Get, auto Set>
inline constexpr Property<Name, Doc, Get, Set> property{};

// Special methods: `R repr(const Native&)`, `R str(const Native&)`,
// `Result<Py_ssize_t> len(const Native&)`, `bool equal(const Native&, const Native&)`
// (== and != between instances; other comparisons and other operands give
// NotImplemented; the class becomes unhashable), `R getitem(const Native&, Key)` with the
// key bound as the parameter `KeyName`.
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
template <fixed_string KeyName, auto Fn>
struct GetItem {};
template <fixed_string KeyName, auto Fn>
inline constexpr GetItem<KeyName, Fn> getitem{};
// A class attribute created once, right after the type: `Result<Ref> make()`.
template <fixed_string Name, auto Fn>
struct ClassAttr {};
template <fixed_string Name, auto Fn>
inline constexpr ClassAttr<Name, Fn> class_attr{};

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

// Runs a body under the call scope; the result or the error goes to the interpreter.
// GCC 12 reports a false "may be used uninitialized" for the Python references inside
// an `std::expected` whose error branch it cannot follow through the inlined body.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class F>
PyObject* guarded(F&& body) noexcept {
  CallScope scope;
  try {
    Result<Ref> r = body();
    if (r) return r->release();
    std::move(r.error()).restore();
  } catch (...) {
    restore_current_cpp_exception();
  }
  return nullptr;
}
#pragma GCC diagnostic pop
template <class F>
int guarded_status(F&& body) noexcept {
  CallScope scope;
  try {
    Result<void> r = body();
    if (r) return 0;
    std::move(r.error()).restore();
  } catch (...) {
    restore_current_cpp_exception();
  }
  return -1;
}
template <class F>
Py_ssize_t guarded_size(F&& body) noexcept {
  CallScope scope;
  try {
    Result<Py_ssize_t> r = body();
    if (r) return *r;
    std::move(r.error()).restore();
  } catch (...) {
    restore_current_cpp_exception();
  }
  return -1;
}

// Calls `fn(prefix..., converted bound arguments...)` and converts the result.
template <const Signature& Sig, auto Fn, std::size_t Skip, class... Prefix>
Result<Ref> call_bound(PyObject* const* slots, PyObject* kwargs, Prefix&&... prefix) {
  using traits = fn_traits<decltype(Fn)>;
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
    using R = typename traits::ret;
    if constexpr (std::is_void_v<R>) {
      Fn(std::forward<Prefix>(prefix)..., std::move(*std::get<I>(values))...);
      return Ref::borrow(Py_None);
    } else {
      return to_py(Fn(std::forward<Prefix>(prefix)..., std::move(*std::get<I>(values))...));
    }
  }(std::make_index_sequence<n>{});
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
      auto b = Borrow::shared(&l->header);
      if (!b) return std::unexpected(std::move(b.error()));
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
    auto b = Borrow::exclusive(&l->header);
    if (!b) return std::unexpected(std::move(b.error()));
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

template <class C, class M>
struct MemberWrap;

template <class C, fixed_string Doc, auto Fn>
struct MemberWrap<C, Method<Doc, Fn>> {
  static constexpr Signature sig = parse_signature(Doc.view());
  static_assert(sig.valid, "unusable text signature");
  static constexpr CallName call_name{short_name<C>(), sig.name};
  using traits = fn_traits<decltype(Fn)>;

  static PyObject* fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return guarded([&]() -> Result<Ref> {
      if constexpr (sig.has_self) {
        if (auto ok = check_self<C>(self); !ok) return std::unexpected(std::move(ok.error()));
      }
      PyObject* slots[bound_slot_count(sig) + 1];
      PyObject* kwargs = nullptr;
      if (!bind_arguments(sig, call_name, args, nargs, kwnames, slots, sig.var_keyword ? &kwargs : nullptr))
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
      if (auto ok = check_self<C>(self); !ok) return std::unexpected(std::move(ok.error()));
      using SelfParam = std::tuple_element_t<0, typename traits::args>;
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> {
        return call_bound<sig, Fn, 1>(nullptr, nullptr, std::forward<decltype(s)>(s));
      });
    });
  }
  static void add(std::vector<PyMethodDef>& methods, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>&) {
    PyMethodDef def{};
    def.ml_name = sig.name.data();  // copied below into stable storage
    def.ml_doc = Doc.c_str();
    if constexpr (sig.has_self && sig.count == 0 && !sig.var_keyword) {
      def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&noargs));
      def.ml_flags = METH_NOARGS;
    } else {
      def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast));
      def.ml_flags = METH_FASTCALL | METH_KEYWORDS | (sig.has_self ? 0 : METH_STATIC);
    }
    static const std::string stable_name(sig.name);
    def.ml_name = stable_name.c_str();
    methods.push_back(def);
  }
};

template <class C, fixed_string Name, fixed_string Doc, auto Get, auto Set>
struct MemberWrap<C, Property<Name, Doc, Get, Set>> {
  static PyObject* get(PyObject* self, void*) noexcept {
    return guarded([&]() -> Result<Ref> {
      if (auto ok = check_self<C>(self); !ok) return std::unexpected(std::move(ok.error()));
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
        if (auto ok = check_self<C>(self); !ok) return std::unexpected(std::move(ok.error()));
        using T = std::remove_cvref_t<std::tuple_element_t<1, typename fn_traits<decltype(Set)>::args>>;
        auto* l = layout<C>(self);
        auto b = Borrow::exclusive(&l->header);
        if (!b) return std::unexpected(std::move(b.error()));
        auto v = FromPy<T>::extract(value);
        if (!v) return std::unexpected(std::move(v.error()));
        return Set(l->value(), std::move(*v));
      }
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>& getsets) {
    PyGetSetDef def{};
    def.name = Name.c_str();
    def.doc = Doc.c_str();
    def.get = &get;
    if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>) def.set = &set;
    getsets.push_back(def);
  }
};

template <class C, auto Fn>
struct MemberWrap<C, Repr<Fn>> {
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
template <class C, auto Fn>
struct MemberWrap<C, StrSlot<Fn>> {
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_tp_str, reinterpret_cast<void*>(&MemberWrap<C, Repr<Fn>>::call)});
  }
};
template <class C, auto Fn>
struct MemberWrap<C, Len<Fn>> {
  static Py_ssize_t call(PyObject* self) noexcept {
    return guarded_size([&]() -> Result<Py_ssize_t> {
      auto* l = layout<C>(self);
      auto b = kind_of<C>() == InstanceKind::Frozen ? Result<Borrow>(Borrow::none()) : Borrow::shared(&l->header);
      if (!b) return std::unexpected(std::move(b.error()));
      return Fn(static_cast<const typename C::Native&>(l->value()));
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_mp_length, reinterpret_cast<void*>(&call)});
  }
};
template <class C, auto Fn>
struct MemberWrap<C, Equality<Fn>> {
  static PyObject* call(PyObject* a, PyObject* b, int op) noexcept {
    return guarded([&]() -> Result<Ref> {
      if (op != Py_EQ && op != Py_NE) return Ref::borrow(Py_NotImplemented);
      PyTypeObject* t = type_object<C>();
      if (t == nullptr) return std::unexpected(Error::fetch());
      if (!PyObject_TypeCheck(a, t) || !PyObject_TypeCheck(b, t)) return Ref::borrow(Py_NotImplemented);
      auto* la = layout<C>(a);
      auto* lb = layout<C>(b);
      constexpr bool frozen = kind_of<C>() == InstanceKind::Frozen;
      auto ba = frozen ? Result<Borrow>(Borrow::none()) : Borrow::shared(&la->header);
      if (!ba) return std::unexpected(std::move(ba.error()));
      auto bb = frozen ? Result<Borrow>(Borrow::none()) : Borrow::shared(&lb->header);
      if (!bb) return std::unexpected(std::move(bb.error()));
      bool equal = Fn(static_cast<const typename C::Native&>(la->value()),
                      static_cast<const typename C::Native&>(lb->value()));
      return Ref::borrow((op == Py_EQ) == equal ? Py_True : Py_False);
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&call)});
  }
};
template <class C, fixed_string KeyName, auto Fn>
struct MemberWrap<C, GetItem<KeyName, Fn>> {
  static PyObject* call(PyObject* self, PyObject* key) noexcept {
    return guarded([&]() -> Result<Ref> {
      using Args = typename fn_traits<decltype(Fn)>::args;
      using SelfParam = std::tuple_element_t<0, Args>;
      using K = std::remove_cvref_t<std::tuple_element_t<1, Args>>;
      auto k = ArgFromPy<K>::extract(key, KeyName.view());
      if (!k) return std::unexpected(std::move(k.error()));
      return SelfAccess<C, SelfParam>::with(self, [&](auto&& s) -> Result<Ref> { return to_py(Fn(s, std::move(*k))); });
    });
  }
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>& slots, std::vector<PyGetSetDef>&) {
    slots.push_back({Py_mp_subscript, reinterpret_cast<void*>(&call)});
  }
};
template <class C, fixed_string Name, auto Fn>
struct MemberWrap<C, ClassAttr<Name, Fn>> {
  static void add(std::vector<PyMethodDef>&, std::vector<PyType_Slot>&, std::vector<PyGetSetDef>&) {}
  static Result<void> set_on(PyTypeObject* t) {
    Result<Ref> v = Fn();
    if (!v) return std::unexpected(std::move(v.error()));
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(t), Name.c_str(), v->get()) != 0)
      return std::unexpected(Error::fetch());
    return {};
  }
};
template <class M>
struct is_class_attr : std::false_type {};
template <fixed_string Name, auto Fn>
struct is_class_attr<ClassAttr<Name, Fn>> : std::true_type {};

// ---- type slots ----

template <class C>
struct TypeSlots {
  using T = typename C::Native;
  static constexpr Signature ctor_sig = parse_signature(C::doc);
  static constexpr CallName ctor_name{short_name<C>(), "__new__"};

  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwds) noexcept {
    return guarded([&]() -> Result<Ref> {
      static_assert(ctor_sig.valid && !ctor_sig.has_self, "a class with a constructor starts its doc with its text signature");
      PyObject* slots[bound_slot_count(ctor_sig) + 1];
      PyObject* kwargs = nullptr;
      if (!bind_arguments_tuple(ctor_sig, ctor_name, args, kwds, slots, ctor_sig.var_keyword ? &kwargs : nullptr))
        return std::unexpected(Error::fetch());
      Ref kwargs_owner = Ref::steal(kwargs);
      std::optional<T> made;
      auto capture = [&](auto&&... a) -> Result<std::monostate> {
        auto r = C::constructor(std::forward<decltype(a)>(a)...);
        if constexpr (requires { r.has_value(); r.error(); }) {
          if (!r) return std::unexpected(std::move(r.error()));
          made.emplace(std::move(*r));
        } else {
          made.emplace(std::move(r));
        }
        return std::monostate{};
      };
      auto r = call_bound_ctor(slots, kwargs, capture);
      if (!r) return std::unexpected(std::move(r.error()));
      return allocate(type, std::move(*made));
    });
  }

  template <class Capture>
  static Result<Ref> call_bound_ctor(PyObject* const* slots, PyObject* kwargs, Capture& capture) {
    using traits = fn_traits<std::remove_const_t<decltype(C::constructor)>>;
    using Args = typename traits::args;
    static_assert(traits::arity == bound_slot_count(ctor_sig), "the constructor's parameters do not match its text signature");
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> Result<Ref> {
      std::tuple<std::optional<std::remove_cvref_t<std::tuple_element_t<I, Args>>>...> values;
      std::optional<Error> error;
      [[maybe_unused]] auto take = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) -> bool {
        using A = std::remove_cvref_t<std::tuple_element_t<K, Args>>;
        PyObject* o = K < ctor_sig.count ? slots[K] : kwargs;
        std::string_view pname = K < ctor_sig.count ? ctor_sig.params[K].name : ctor_sig.var_keyword_name;
        auto r = ArgFromPy<A>::extract(o, pname);
        if (!r) {
          error.emplace(std::move(r.error()));
          return false;
        }
        std::get<K>(values).emplace(std::move(*r));
        return true;
      };
      if (!(take(std::integral_constant<std::size_t, I>{}) && ...)) return std::unexpected(std::move(*error));
      auto r = capture(std::move(*std::get<I>(values))...);
      if (!r) return std::unexpected(std::move(r.error()));
      return Ref();
    }(std::make_index_sequence<traits::arity>{});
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
  if constexpr (requires { C::members; }) {
    std::apply([&](auto... m) { (MemberWrap<C, decltype(m)>::add(methods, slots, getsets), ...); }, C::members);
  }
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
  if constexpr (requires { C::members; }) {
    std::apply(
        [&](auto... m) {
          auto one = [&](auto mm) {
            using M = decltype(mm);
            if constexpr (is_class_attr<M>::value) {
              if (!ok) return;
              auto r = MemberWrap<C, M>::set_on(type);
              if (!r) {
                ok = false;
                std::move(r.error()).restore();
              }
            }
          };
          (one(m), ...);
        },
        C::members);
  }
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
  if (auto ok = detail::check_self<C>(o); !ok) return std::unexpected(std::move(ok.error()));
  return InstanceOf<C>{o, &detail::layout<C>(o)->value()};
}

// Borrows of an instance of C (type-checked) for code outside the wrappers.
template <class C>
Result<Borrow> borrow_shared(PyObject* o) {
  if (auto ok = detail::check_self<C>(o); !ok) return std::unexpected(std::move(ok.error()));
  if constexpr (detail::kind_of<C>() == InstanceKind::Frozen) {
    return Borrow::none();
  } else {
    return Borrow::shared(&detail::layout<C>(o)->header);
  }
}
template <class C>
Result<Borrow> borrow_exclusive(PyObject* o) {
  if (auto ok = detail::check_self<C>(o); !ok) return std::unexpected(std::move(ok.error()));
  return Borrow::exclusive(&detail::layout<C>(o)->header);
}

template <class C>
struct FromPy<InstanceOf<C>> {
  static Result<InstanceOf<C>> extract(PyObject* o) { return downcast<C>(o); }
};

}  // namespace tolm::py
