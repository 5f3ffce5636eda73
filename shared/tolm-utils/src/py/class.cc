#include "tolm/utils/py/class.h"

#include <string>

namespace tolm::py::detail {

void report_class_init_failure(std::string_view class_name) {
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  std::string text = "An error occurred while initializing class ";
  text += class_name;
  raise_internal_failure(text);
}

}  // namespace tolm::py::detail
