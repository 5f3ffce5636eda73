#include "tolm/utils/json_order.h"

#include <algorithm>
#include <string_view>

namespace tolm::utils {

codec::Value sort_json_keys(codec::Value value) {
  if (value.is_array()) {
    for (codec::Value& item : value.as_array()) item = sort_json_keys(std::move(item));
  } else if (value.is_object()) {
    auto& members = value.as_object().members();
    for (codec::Member& m : members) m.value = sort_json_keys(std::move(m.value));
    // std::string_view compares through char_traits<char>, which orders as unsigned bytes.
    std::sort(members.begin(), members.end(), [](const codec::Member& a, const codec::Member& b) {
      return std::string_view(a.key) < std::string_view(b.key);
    });
  }
  return value;
}

}  // namespace tolm::utils
