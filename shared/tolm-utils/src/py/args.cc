#include "tolm/utils/py/args.h"

#include "tolm/utils/errors.h"
#include "tolm/utils/py/tolm_error.h"

namespace tolm::py {
namespace {

using error::ErrorKind;

std::unexpected<TolmError> invalid(std::string_view field, std::string_view reason) {
  return std::unexpected(utils::invalid_field_error(field, reason));
}
std::unexpected<TolmError> invalid_from_current(std::string_view field) {
  return std::unexpected(invalid_field_error(field, Error::fetch()));
}

}  // namespace

std::expected<std::string, TolmError> py_payload_to_json_text(std::string_view field, PyObject* obj) {
  // 1. A Pydantic-style model dumps itself.
  Ref dump = Ref::steal(PyObject_GetAttrString(obj, "model_dump_json"));
  if (!dump) {
    PyErr_Clear();
  } else if (PyCallable_Check(dump.get())) {
    Ref text = Ref::steal(PyObject_CallNoArgs(dump.get()));
    if (!text) return invalid_from_current(field);
    if (!PyUnicode_Check(text.get()))
      return std::unexpected(
          invalid_field_error(field, Error::type_error(not_an_instance_text(text.get(), "str"))));
    auto v = utf8_view(text.get());
    if (!v) return std::unexpected(invalid_field_error(field, v.error()));
    return std::string(*v);
  }
  // 2. A dataclass instance becomes its asdict() mapping.
  Ref dataclasses = Ref::steal(PyImport_ImportModule("dataclasses"));
  if (!dataclasses) return invalid_from_current(field);
  Ref payload = Ref::borrow(obj);
  Ref is_dc = Ref::steal(PyObject_CallMethod(dataclasses.get(), "is_dataclass", "O", obj));
  if (!is_dc) PyErr_Clear();
  if (is_dc && is_dc.get() == Py_True && !PyType_Check(obj)) {
    payload = Ref::steal(PyObject_CallMethod(dataclasses.get(), "asdict", "O", obj));
    if (!payload) return invalid_from_current(field);
  }
  // 3. It must be a mapping.
  bool mapping = PyDict_Check(payload.get());
  if (!mapping) {
    Ref abc = Ref::steal(PyImport_ImportModule("collections.abc"));
    Ref cls = abc ? Ref::steal(PyObject_GetAttrString(abc.get(), "Mapping")) : Ref();
    int r = cls ? PyObject_IsInstance(payload.get(), cls.get()) : -1;
    if (r < 0) {
      PyErr_WriteUnraisable(payload.get());
      r = 0;
    }
    mapping = r == 1;
  }
  if (!mapping) return invalid(field, "expected a mapping, dataclass instance, or Pydantic model");
  // 4. Every key must be a str.
  Ref keys = Ref::steal(PyMapping_Keys(payload.get()));
  if (!keys) return invalid_from_current(field);
  Ref key_list = Ref::steal(PySequence_List(keys.get()));
  if (!key_list) return invalid_from_current(field);
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(key_list.get()); ++i) {
    PyObject* key = PyList_GET_ITEM(key_list.get(), i);
    if (PyUnicode_Check(key)) continue;
    std::string shown = "<unrepresentable>";
    if (Ref r = Ref::steal(PyObject_Repr(key)); r) {
      if (auto v = utf8_view(r.get())) shown = std::string(*v);
    } else {
      PyErr_Clear();
    }
    return invalid(field, "mapping key " + shown + " is not a str");
  }
  // 5. json.dumps(payload, allow_nan=False).
  Ref json = Ref::steal(PyImport_ImportModule("json"));
  if (!json) return invalid_from_current(field);
  Ref dumps = Ref::steal(PyObject_GetAttrString(json.get(), "dumps"));
  Ref args = Ref::steal(PyTuple_Pack(1, payload.get()));
  Ref kwargs = Ref::steal(Py_BuildValue("{s:O}", "allow_nan", Py_False));
  if (!dumps || !args || !kwargs) return invalid_from_current(field);
  Ref text = Ref::steal(PyObject_Call(dumps.get(), args.get(), kwargs.get()));
  if (!text) return invalid_from_current(field);
  auto v = utf8_view(text.get());
  if (!v) return std::unexpected(invalid_field_error(field, v.error()));
  return std::string(*v);
}

std::expected<std::string, TolmError> py_payload_list_to_json_text(std::string_view field, PyObject* payloads) {
  if (!PyList_Check(payloads)) return invalid(field, "expected a list of media descriptors");
  std::string out = "[";
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(payloads); ++i) {
    Ref item = Ref::borrow(PyList_GET_ITEM(payloads, i));
    TOLM_ASSIGN_OR_RETURN(auto text, py_payload_to_json_text(field, item.get()));
    if (i != 0) out += ',';
    out += text;
  }
  out += ']';
  return out;
}

std::expected<QueryParam, TolmError> query_param_from_py(std::size_t index, PyObject* value) {
  std::string field = "params[" + std::to_string(index) + "]";
  if (value == Py_None) return QueryParam{};
  if (PyBool_Check(value)) return QueryParam{value == Py_True};
  if (PyLong_Check(value)) {
    long long v = PyLong_AsLongLong(value);
    if (v == -1 && PyErr_Occurred()) return invalid_from_current(field);
    return QueryParam{static_cast<std::int64_t>(v)};
  }
  if (PyFloat_Check(value)) return QueryParam{PyFloat_AsDouble(value)};
  if (PyUnicode_Check(value)) {
    auto v = str_of(value);
    if (!v) return std::unexpected(invalid_field_error(field, v.error()));
    return QueryParam{std::move(*v)};
  }
  return invalid(field, "must be None, bool, int, float, or str");
}

Result<std::vector<Ref>> query_params_from_py(PyObject* params) {
  std::vector<Ref> out;
  if (params == nullptr || params == Py_None) return out;
  auto refuse = [](std::string message) { return std::unexpected(Error::type_error("argument 'params': " + message)); };
  if (PyUnicode_Check(params)) return refuse("a str cannot be taken as a sequence of parameters");
  if (!PySequence_Check(params)) return refuse(not_an_instance_text(params, "Sequence"));
  Py_ssize_t hint = PySequence_Size(params);
  if (hint < 0) {
    PyErr_Clear();
    hint = 0;
  }
  out.reserve(static_cast<std::size_t>(hint));
  Ref it = Ref::steal(PyObject_GetIter(params));
  if (!it) return refuse(Error::fetch().message());
  while (Ref item = Ref::steal(PyIter_Next(it.get()))) out.push_back(std::move(item));
  if (PyErr_Occurred()) {
    Error e = Error::fetch();
    if (e.matches(PyExc_TypeError)) return refuse(e.message());
    return std::unexpected(std::move(e));
  }
  return out;
}

std::expected<spec::Uuid, TolmError> connection_id_from_text(std::string_view text) {
  auto uuid = spec::parse_uuid_text(text);
  if (uuid && uuid->version() == 7) return *uuid;
  codec::Object details;
  details.push_back("field", codec::Value("connection_id"));
  details.push_back("category", codec::Value("Data"));
  return std::unexpected(TolmError::make(ErrorKind::Validation, "connection_id does not match the wire contract",
                                         codec::Value(std::move(details))));
}

}  // namespace tolm::py
