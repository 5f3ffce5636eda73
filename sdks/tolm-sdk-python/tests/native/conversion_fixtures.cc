// `_tolm_testing` functions over the Python and JSON value conversions.
#include <cstdint>
#include <limits>

#include "fixtures.h"
#include "tolm/utils/py/convert.h"

namespace tolm::testing_module {
namespace {

using namespace tolm::py;

Result<Ref> json_roundtrip(Object obj) {
  TOLM_ASSIGN_OR_RETURN(auto v, py_to_json_value(obj.ptr));
  return json_value_to_py(v);
}

Result<std::string> json_kind(Object obj) {
  TOLM_ASSIGN_OR_RETURN(auto v, py_to_json_value(obj.ptr));
  static constexpr const char* kNames[] = {"null", "bool", "int", "uint", "float", "string", "array", "object"};
  return std::string(kNames[static_cast<int>(v.kind())]);
}

Result<Ref> dict_roundtrip(Dict d) {
  TOLM_ASSIGN_OR_RETURN(auto o, py_dict_to_json_map(d.ptr));
  return json_value_to_py(codec::Value(std::move(o)));
}

Result<Ref> items_to_pairs(Object iterable) {
  Ref it = Ref::steal(PyObject_GetIter(iterable.ptr));
  if (!it) return std::unexpected(Error::fetch());
  TOLM_ASSIGN_OR_RETURN(auto pairs, py_items_to_pairs(it.get()));
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return std::unexpected(Error::fetch());
  for (auto& [k, v] : pairs) {
    Ref t = Ref::steal(Py_BuildValue("(s#O)", k.data(), static_cast<Py_ssize_t>(k.size()), v.get()));
    if (!t || PyList_Append(list.get(), t.get()) != 0) return std::unexpected(Error::fetch());
  }
  return list;
}

Result<Ref> largest_json_uint() { return json_value_to_py(codec::Value(std::numeric_limits<std::uint64_t>::max())); }

Result<std::optional<std::string>> version_of(std::string name) { return module_version(name); }

}  // namespace

constexpr auto kConversionFunctions = std::tuple{
    function<&json_roundtrip>("json_roundtrip(obj)\n--\n\n"),
    function<&json_kind>("json_kind(obj)\n--\n\n"),
    function<&dict_roundtrip>("dict_roundtrip(d)\n--\n\n"),
    function<&items_to_pairs>("items_to_pairs(iterable)\n--\n\n"),
    function<&largest_json_uint>("largest_json_uint()\n--\n\n"),
    function<&version_of>("module_version(name)\n--\n\n"),
};

Result<void> add_conversion_fixtures(PyObject* m) {
  TOLM_TRY(add_functions<kConversionFunctions>(m));
  return {};
}

}  // namespace tolm::testing_module
