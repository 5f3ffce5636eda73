// `_tolm_testing` functions of the round-trip test's Python dict form: every described
// type's generated values as Python dicts, and the dicts read back as those values.
#include <cstdint>
#include <optional>
#include <string>

#include "fixtures.h"
#include "roundtrip.h"
#include "tolm/utils/py/convert.h"

namespace tolm::testing_module {
namespace {

using namespace tolm::py;

Result<Ref> round_trip_types() {
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return std::unexpected(Error::fetch());
  for (const auto& t : roundtrip::all_types()) {
    Ref name = Ref::steal(PyUnicode_FromStringAndSize(t.name.data(), static_cast<Py_ssize_t>(t.name.size())));
    if (!name || PyList_Append(list.get(), name.get()) != 0) return std::unexpected(Error::fetch());
  }
  return list;
}

Result<const roundtrip::RoundTripType*> type_named(const std::string& name) {
  const auto* type = roundtrip::find_type(name);
  if (!type) return std::unexpected(Error::value_error("no described type " + name));
  return type;
}

// Value `seed` of the type as plain Python objects (dicts, lists, str, int, float, ...).
Result<Ref> round_trip_sample(std::string name, std::uint64_t seed) {
  TOLM_ASSIGN_OR_RETURN(const auto* type, type_named(name));
  return json_value_to_py(type->sample_value(seed));
}

// None when `obj` reads back as value `seed` of the type, else the failure's text.
Result<std::optional<std::string>> round_trip_check(std::string name, std::uint64_t seed, Object obj) {
  TOLM_ASSIGN_OR_RETURN(const auto* type, type_named(name));
  TOLM_ASSIGN_OR_RETURN(auto value, py_to_json_value(obj.ptr));
  auto r = type->check_value(seed, std::move(value));
  if (!r) return r.error();
  return std::nullopt;
}

}  // namespace

constexpr auto kRoundTripFunctions = std::tuple{
    function<&round_trip_types>("round_trip_types()\n--\n\n"),
    function<&round_trip_sample>("round_trip_sample(name, seed)\n--\n\n"),
    function<&round_trip_check>("round_trip_check(name, seed, obj)\n--\n\n"),
};

Result<void> add_roundtrip_fixtures(PyObject* m) { return add_functions<kRoundTripFunctions>(m); }

}  // namespace tolm::testing_module
