// tolm.config: the workspace configuration from Python. TolmConfig wraps one loaded
// tolm.toml (or the empty configuration); ConfigDefaults is a read-only copy of its
// [defaults] table. Both are built only by this module's own methods.
#include <string>
#include <utility>

#include "registration.h"
#include "tolm/loader/workspace.h"
#include "tolm/utils/py/class.h"
#include "tolm/utils/py/convert.h"
#include "tolm/utils/py/exceptions.h"
#include "tolm/utils/py/module.h"
#include "tolm/utils/py/tolm_error.h"

namespace tolm::sdk {

// A file-system path argument: anything os.fspath accepts that yields a str, encoded with
// the file-system encoding.
struct PathArgument {
  std::filesystem::path path;
};

}  // namespace tolm::sdk

namespace tolm::py {

template <>
struct FromPy<sdk::PathArgument> {
  static Result<sdk::PathArgument> extract(PyObject* o) {
    Ref fs = Ref::steal(PyOS_FSPath(o));
    if (!fs) return std::unexpected(Error::fetch());
    if (!PyUnicode_Check(fs.get())) return std::unexpected(Error::type_error(not_an_instance_text(fs.get(), "str")));
    Ref encoded = Ref::steal(PyUnicode_EncodeFSDefault(fs.get()));
    if (!encoded) return std::unexpected(Error::fetch());
    return sdk::PathArgument{std::filesystem::path(std::string(PyBytes_AS_STRING(encoded.get()),
                                                               static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.get()))))};
  }
};

}  // namespace tolm::py

namespace tolm::sdk {

using py::Dict;
using py::Error;
using py::Object;
using py::Ref;

namespace {

Result<Ref> text_map_to_dict(const loader::TextMap& map) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return std::unexpected(Error::fetch());
  // std::map orders std::string keys by their unsigned bytes: ascending UTF-8 byte order.
  for (const auto& [k, v] : map) {
    TOLM_ASSIGN_OR_RETURN(auto key, py::to_py(std::string_view(k)));
    TOLM_ASSIGN_OR_RETURN(auto value, py::to_py(std::string_view(v)));
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) return std::unexpected(Error::fetch());
  }
  return dict;
}

// ---- ConfigDefaults ----

std::optional<std::string> defaults_space(const loader::Defaults& self) { return self.space; }
Result<Ref> defaults_labels(const loader::Defaults& self) { return text_map_to_dict(self.labels); }
Result<Ref> defaults_annotations(const loader::Defaults& self) { return text_map_to_dict(self.annotations); }

struct ConfigDefaultsClass {
  using Native = loader::Defaults;
  static constexpr std::string_view name = "tolm.config.ConfigDefaults";
  static constexpr std::string_view doc =
      "Python-visible read-only view of the workspace `[defaults]` table.\n"
      "\n"
      "Kept as a boundary newtype because the deserialized config type must not\n"
      "carry the generated Python binding methods; this class is that binding.";
  static constexpr py::InstanceKind kind = py::InstanceKind::Frozen;
  static constexpr auto members = std::tuple{
      py::getter<&defaults_space>("space", "Return the default `metadata.space`, or `None` when unset."),
      py::getter<&defaults_labels>("labels", "Return the default labels merged into `metadata.labels`."),
      py::getter<&defaults_annotations>("annotations",
                                        "Return the default annotations merged into `metadata.annotations`."),
  };
};

// ---- TolmConfig ----

struct TolmConfigClass;

Result<Ref> config_load(std::optional<PathArgument> path);
std::expected<void, error::TolmError> config_apply_defaults(const loader::TolmConfig& self, Dict metadata,
                                                             Object kind);

Result<Ref> config_defaults(const loader::TolmConfig& self) {
  return py::make_instance<ConfigDefaultsClass>(self.defaults);
}

std::string config_repr(const loader::TolmConfig& self) {
  std::string out = "TolmConfig(space='" + self.defaults.space.value_or("") + "', kinds=[";
  bool first = true;
  for (const auto& [kind, table] : self.kinds) {
    if (!first) out += ", ";
    first = false;
    out += "\"" + std::string(spec::card_kind_name(kind)) + "\"";
  }
  return out + "])";
}

struct TolmConfigClass {
  using Native = loader::TolmConfig;
  static constexpr std::string_view name = "tolm.config.TolmConfig";
  static constexpr std::string_view doc = "Python-visible wrapper around `TolmConfig`.";
  static constexpr auto members = std::tuple{
      py::method<&config_load>("load($cls, path=None)\n--\n\nLoad `tolm.toml`."),
      py::method<&config_apply_defaults>(
          "apply_defaults($self, metadata, kind)\n--\n\nApply defaults to a metadata dict in-place, dispatched on "
          "kind."),
      py::getter<&config_defaults>("defaults", "Return the workspace `[defaults]` table as typed values."),
      py::repr<&config_repr>,
  };
};

Result<Ref> config_load(std::optional<PathArgument> path) {
  auto loaded = loader::TolmConfig::load(path ? std::optional(path->path) : std::nullopt);
  if (!loaded) return std::unexpected(loader::workspace_config_error_into_tolm_error(loaded.error()));
  return py::make_instance<TolmConfigClass>(std::move(*loaded));
}

// The kind's text: a str as it is, else the object's `name` attribute, which must be a str.
// A failure is the raised Python exception as a structured error.
std::expected<std::string, error::TolmError> kind_text(PyObject* kind) {
  if (PyUnicode_Check(kind)) {
    auto s = py::FromPy<std::string>::extract(kind);
    if (s) return std::move(*s);
    return std::unexpected(py::pyerr_to_tolm_error(s.error()));
  }
  Ref name = Ref::steal(PyObject_GetAttrString(kind, "name"));
  if (!name) return std::unexpected(py::pyerr_to_tolm_error(Error::fetch()));
  auto s = py::FromPy<std::string>::extract(name.get());
  if (!s) return std::unexpected(py::pyerr_to_tolm_error(s.error()));
  return std::move(*s);
}

std::expected<void, error::TolmError> apply_defaults_to_dict(const loader::TolmConfig& config, PyObject* dict,
                                                             PyObject* kind_object) {
  TOLM_ASSIGN_OR_RETURN(auto text, kind_text(kind_object));
  auto kind = spec::parse_card_kind_name(text);
  if (!kind) return std::unexpected(loader::workspace_config_error_into_tolm_error(
                 loader::metadata_dict_error("unknown CardKind: " + text)));
  auto name_key = py::to_py(std::string_view("name"));
  if (!name_key) return std::unexpected(py::pyerr_to_tolm_error(name_key.error()));
  PyObject* name = PyDict_GetItemWithError(dict, name_key->get());
  if (name == nullptr) {
    PyErr_Clear();
    return std::unexpected(loader::workspace_config_error_into_tolm_error(
        loader::metadata_dict_error("metadata dict is missing required key `name`")));
  }
  auto object = py::py_dict_to_json_map(dict);
  if (!object) return std::unexpected(py::pyerr_to_tolm_error(object.error()));
  auto metadata = loader::read_metadata_object(codec::Value(std::move(*object)));
  if (!metadata) return std::unexpected(loader::workspace_config_error_into_tolm_error(metadata.error()));
  loader::apply_defaults_to_metadata(config, *metadata, *kind);

  auto store = [&](const char* key, Result<Ref> value) -> std::expected<void, error::TolmError> {
    if (!value) return std::unexpected(py::pyerr_to_tolm_error(value.error()));
    if (PyDict_SetItemString(dict, key, value->get()) != 0) return std::unexpected(py::pyerr_to_tolm_error(Error::fetch()));
    return {};
  };
  if (metadata->space) {
    if (auto r = store("space", py::to_py(std::string_view(*metadata->space))); !r) return r;
  }
  if (!metadata->labels.empty()) {
    if (auto r = store("labels", text_map_to_dict(metadata->labels)); !r) return r;
  }
  if (!metadata->annotations.empty()) {
    if (auto r = store("annotations", text_map_to_dict(metadata->annotations)); !r) return r;
  }
  return {};
}

std::expected<void, error::TolmError> config_apply_defaults(const loader::TolmConfig& self, Dict metadata,
                                                             Object kind) {
  return apply_defaults_to_dict(self, metadata.ptr, kind.ptr);
}

}  // namespace

Result<void> build_config_module(PyObject* top) {
  TOLM_ASSIGN_OR_RETURN(Ref config, py::new_module("config"));
  TOLM_TRY(py::add_exception_types(config.get()));
  TOLM_TRY(py::add_class<TolmConfigClass>(config.get()));
  TOLM_TRY(py::add_class<ConfigDefaultsClass>(config.get()));
  TOLM_TRY(py::attach_submodule(top, config.get()));
  return py::enter_sys_modules("tolm.config", config.get());
}

}  // namespace tolm::sdk

