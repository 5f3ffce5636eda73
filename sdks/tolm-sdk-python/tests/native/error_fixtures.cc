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

Result<Ref> describe_error(const TolmError& e) {
  TOLM_ASSIGN_OR_RETURN(Ref details, json_value_to_py(e.details()));
  Ref t = Ref::steal(Py_BuildValue("(s#s#O)", e.code().data(), static_cast<Py_ssize_t>(e.code().size()),
                                   e.message().data(), static_cast<Py_ssize_t>(e.message().size()), details.get()));
  if (!t) return std::unexpected(Error::fetch());
  return t;
}

// Calls fn(); what it raises comes back as a structured error: (code, message, details).
Result<Ref> structured_from_raised(Object fn) {
  Ref r = Ref::steal(PyObject_CallNoArgs(fn.ptr));
  if (r) return Ref::borrow(Py_None);
  Error e = Error::fetch();
  return describe_error(pyerr_to_tolm_error(e));
}

// Raises the exception of a validation error with `message` and null details.
std::expected<Ref, TolmError> raise_validation(std::string message) {
  return std::unexpected(TolmError::make(ErrorKind::Validation, std::move(message)));
}

std::expected<Ref, TolmError> raise_invalid_field(std::string field, std::string reason) {
  return std::unexpected(utils::invalid_field_error(field, reason));
}

std::expected<Ref, TolmError> raise_storage_size_mismatch() {
  return std::unexpected(TolmError(error::TolmStorageError(error::storage::SizeMismatch{3, 4})));
}

// Raises an error made on a thread that does not hold the GIL: a structured error needs
// none until it is raised.
Result<Ref> raise_validation_converted_without_gil(std::string message) {
  std::optional<Error> made;
  {
    GilRelease released;
    std::thread([&] { made.emplace(TolmError::make(ErrorKind::Validation, message)); }).join();
  }
  return std::unexpected(std::move(*made));
}

}  // namespace

constexpr auto kErrorFunctions = std::tuple{
    function<&structured_from_raised>("structured_from_raised(fn)\n--\n\n"),
    function<&raise_validation>("raise_validation(message)\n--\n\n"),
    function<&raise_invalid_field>("raise_invalid_field(field, reason)\n--\n\n"),
    function<&raise_storage_size_mismatch>("raise_storage_size_mismatch()\n--\n\n"),
    function<&raise_validation_converted_without_gil>("raise_validation_converted_without_gil(message)\n--\n\n"),
};

Result<void> add_error_fixtures(PyObject* m) {
  TOLM_TRY(add_functions<kErrorFunctions>(m));
  return {};
}

}  // namespace tolm::testing_module

// ---- argument readers ----

namespace tolm::testing_module {
namespace {

std::expected<std::string, TolmError> payload_text(std::string field, Object payload) {
  return py_payload_to_json_text(field, payload.ptr);
}
std::expected<std::string, TolmError> payload_list_text(std::string field, Object payloads) {
  return py_payload_list_to_json_text(field, payloads.ptr);
}
// The params as (kind, value) pairs, converted in order; the first failure is raised.
Result<Ref> query_params(std::optional<Object> params) {
  TOLM_ASSIGN_OR_RETURN(auto items, query_params_from_py(params ? params->ptr : nullptr));
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return std::unexpected(Error::fetch());
  static constexpr const char* kKinds[] = {"Null", "Bool", "Int", "Float", "Text"};
  for (std::size_t i = 0; i < items.size(); ++i) {
    TOLM_ASSIGN_OR_RETURN(QueryParam p, query_param_from_py(i, items[i].get()));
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
        p.value);
    if (!value) return std::unexpected(Error::fetch());
    Ref t = Ref::steal(Py_BuildValue("(sO)", kKinds[p.value.index()], value.get()));
    if (!t || PyList_Append(list.get(), t.get()) != 0) return std::unexpected(Error::fetch());
  }
  return list;
}
Result<Ref> connection_id(std::string text) {
  TOLM_ASSIGN_OR_RETURN(spec::Uuid id, connection_id_from_text(text));
  return to_py(spec::uuid_to_string(id));
}

// The route read for the argument `field`: ("native",) or ("tolm_gateway", deployment).
Result<Ref> execution_route(std::string field, Dict route) {
  TOLM_ASSIGN_OR_RETURN(agent::ExecutionRoute r, execution_route_from_py(field, route.ptr));
  if (const auto* gateway = std::get_if<agent::TolmGatewayRoute>(&r)) {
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

constexpr auto kArgumentFunctions = std::tuple{
    function<&payload_text>("payload_text(field, payload)\n--\n\n"),
    function<&payload_list_text>("payload_list_text(field, payloads)\n--\n\n"),
    function<&query_params>("query_params(params=None)\n--\n\n"),
    function<&connection_id>("connection_id(text)\n--\n\n"),
    function<&execution_route>("execution_route(field, route)\n--\n\n"),
};

Result<void> add_argument_fixtures(PyObject* m) {
  TOLM_TRY(add_functions<kArgumentFunctions>(m));
  return {};
}

}  // namespace tolm::testing_module
