#include "roundtrip.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tolm::roundtrip {

// The group files.
void add_card_types(std::vector<RoundTripType>& out);
void add_record_types(std::vector<RoundTripType>& out);
void add_service_types(std::vector<RoundTripType>& out);
void add_client_types(std::vector<RoundTripType>& out);

const std::vector<RoundTripType>& all_types() {
  static const std::vector<RoundTripType> types = [] {
    add_samples();
    std::vector<RoundTripType> out;
    add_card_types(out);
    add_record_types(out);
    add_service_types(out);
    add_client_types(out);
    return out;
  }();
  return types;
}

const RoundTripType* find_type(std::string_view name) {
  for (const auto& t : all_types()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::uint64_t iterations(std::uint64_t normal) {
  if (const char* env = std::getenv("TOLM_ROUNDTRIP_ITERATIONS")) {
    if (auto n = std::strtoull(env, nullptr, 10); n > 0) return n;
  }
  return normal;
}

int depth_of(const codec::Value& v) {
  int inner = 0;
  if (v.is_array()) {
    for (const auto& item : v.as_array()) inner = std::max(inner, depth_of(item));
    return inner + 1;
  }
  if (v.is_object()) {
    for (const auto& m : v.as_object()) inner = std::max(inner, depth_of(m.value));
    return inner + 1;
  }
  return 0;
}

std::string form_failure(std::string_view form, std::string_view what, std::string_view text) {
  constexpr std::size_t kShown = 4000;
  std::string out = std::string(form) + ": " + std::string(what);
  if (!text.empty()) {
    out += "\n--- written ---\n";
    out += text.substr(0, kShown);
    if (text.size() > kShown) out += "\n[...]";
  }
  return out;
}

}  // namespace tolm::roundtrip
