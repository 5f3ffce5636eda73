// `_tolm_testing` functions over structured errors and Python exceptions.
#include <optional>

#include "fixtures.h"
#include "tolm/error/storage_error.h"
#include "tolm/utils/errors.h"
#include "tolm/utils/py/args.h"
#include "tolm/utils/py/convert.h"
#include "tolm/utils/py/route.h"
#include "tolm/utils/py/tolm_error.h"

#include <thread>

namespace tolm::testing_module {
namespace {

using namespace tolm::py;
using error::ErrorKind;

Result<Ref> describe(const TolmError& e) {
  auto details = json_value_to_py(e.details());
  if (!details) return details;
  Ref t = Ref::steal(Py_BuildValue("(s#s#O)", e.code().data(), static_cast<Py_ssize_t>(e.code().size()),
                                   e.message().data(), static_cast<Py_ssize_t>(e.message().size()), details->get()));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

// Calls fn(); what it raises comes back as a structured error: (code, message, details).
Result<Ref> structured_from_raised(Object fn) {
  Ref r = Ref::steal(PyObject_CallNoArgs(fn.ptr));
  if (r) return Ref::borrow(Py_None);
  Error e = Error::fetch();
  return describe(pyerr_to_tolm_error(e));
}

// Raises the exception of a validation error with `message` and null details.
Result<Ref> raise_validation(std::string message) {
  return std::unexpected(tolm_error_to_pyerr(TolmError::make(ErrorKind::Validation, std::move(message))));
}

Result<Ref> raise_invalid_field(std::string field, std::string reason) {
  return std::unexpected(tolm_error_to_pyerr(utils::invalid_field_error(field, reason)));
}

Result<Ref> raise_storage_size_mismatch() {
  return std::unexpected(tolm_error_to_pyerr(TolmError(error::TolmStorageError(error::storage::SizeMismatch{3, 4}))));
}

// Raises on a thread that does not hold the GIL: the conversion takes it itself.
Result<Ref> raise_validation_converted_without_gil(std::string message) {
  std::optional<Error> converted;
  {
    GilRelease released;
    std::thread([&] {
      Error e = tolm_error_to_pyerr(TolmError::make(ErrorKind::Validation, message));
      GilAcquire gil;
      converted.emplace(std::move(e));
    }).join();
  }
  return std::unexpected(std::move(*converted));
}

}  // namespace

Result<void> add_error_fixtures(PyObject* m) {
  TOLM_PY_TRY(add_function(m, function<"structured_from_raised(fn)\n--\n\n", &structured_from_raised>));
  TOLM_PY_TRY(add_function(m, function<"raise_validation(message)\n--\n\n", &raise_validation>));
  TOLM_PY_TRY(add_function(m, function<"raise_invalid_field(field, reason)\n--\n\n", &raise_invalid_field>));
  TOLM_PY_TRY(add_function(m, function<"raise_storage_size_mismatch()\n--\n\n", &raise_storage_size_mismatch>));
  TOLM_PY_TRY(add_function(
      m, function<"raise_validation_converted_without_gil(message)\n--\n\n", &raise_validation_converted_without_gil>));
  return {};
}

}  // namespace tolm::testing_module

// ---- argument readers ----

namespace tolm::testing_module {
namespace {

Result<Ref> raise_or(std::expected<std::string, TolmError> r) {
  if (!r) return std::unexpected(tolm_error_to_pyerr(r.error()));
  return to_py(*r);
}
Result<Ref> payload_text(std::string field, Object payload) { return raise_or(py_payload_to_json_text(field, payload.ptr)); }
Result<Ref> payload_list_text(std::string field, Object payloads) {
  return raise_or(py_payload_list_to_json_text(field, payloads.ptr));
}
// The params as (kind, value) pairs, converted in order; the first failure is raised.
Result<Ref> query_params(std::optional<Object> params) {
  auto items = query_params_from_py(params ? params->ptr : nullptr);
  if (!items) return std::unexpected(std::move(items.error()));
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return std::unexpected(Error::fetch());
  static constexpr const char* kKinds[] = {"Null", "Bool", "Int", "Float", "Text"};
  for (std::size_t i = 0; i < items->size(); ++i) {
    auto p = query_param_from_py(i, (*items)[i].get());
    if (!p) return std::unexpected(tolm_error_to_pyerr(p.error()));
    Ref value = std::visit(
        [](const auto& v) -> Ref {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            return Ref::borrow(Py_None);
          } else {
            auto r = to_py(v);
            return r ? std::move(*r) : Ref();
          }
        },
        p->value);
    if (!value) return std::unexpected(Error::fetch());
    Ref t = Ref::steal(Py_BuildValue("(sO)", kKinds[p->value.index()], value.get()));
    if (!t || PyList_Append(list.get(), t.get()) != 0) return std::unexpected(Error::fetch());
  }
  return list;
}
Result<Ref> connection_id(std::string text) {
  auto id = connection_id_from_text(text);
  if (!id) return std::unexpected(tolm_error_to_pyerr(id.error()));
  return to_py(spec::uuid_to_string(*id));
}

// The route read for the argument `field`: ("native",) or ("tolm_gateway", deployment).
Result<Ref> execution_route(std::string field, Dict route) {
  auto r = execution_route_from_py(field, route.ptr);
  if (!r) return std::unexpected(tolm_error_to_pyerr(r.error()));
  if (const auto* gateway = std::get_if<agent::TolmGatewayRoute>(&*r)) {
    Ref t = Ref::steal(Py_BuildValue("(ss#)", "tolm_gateway", gateway->deployment.data(),
                                     static_cast<Py_ssize_t>(gateway->deployment.size())));
    if (!t) return std::unexpected(Error::fetch());
    return t;
  }
  Ref t = Ref::steal(Py_BuildValue("(s)", "native"));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

}  // namespace

Result<void> add_argument_fixtures(PyObject* m) {
  TOLM_PY_TRY(add_function(m, function<"payload_text(field, payload)\n--\n\n", &payload_text>));
  TOLM_PY_TRY(add_function(m, function<"payload_list_text(field, payloads)\n--\n\n", &payload_list_text>));
  TOLM_PY_TRY(add_function(m, function<"query_params(params=None)\n--\n\n", &query_params>));
  TOLM_PY_TRY(add_function(m, function<"connection_id(text)\n--\n\n", &connection_id>));
  TOLM_PY_TRY(add_function(m, function<"execution_route(field, route)\n--\n\n", &execution_route>));
  return {};
}

}  // namespace tolm::testing_module
