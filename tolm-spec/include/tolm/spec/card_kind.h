// Card kinds: the fifteen kinds of card, in their fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolm::spec {

// One byte; the numeric value is the kind's position in the fixed order.
enum class CardKind : std::uint8_t {
  Data,
  Model,
  Experiment,
  Prompt,
  Agent,
  Verifier,
  Service,
  Policy,
  Mcp,
  Audit,
  Artifact,
  Trigger,
  Operator,
  Source,
  External,
};

inline constexpr std::size_t kCardKindCount = 15;

// The names, indexed by kind position. A kind's name is its only text form.
inline constexpr std::array<std::string_view, kCardKindCount> kCardKindNames = {
    "Data",  "Model",    "Experiment", "Prompt",  "Agent",    "Verifier", "Service",  "Policy",
    "Mcp",   "Audit",    "Artifact",   "Trigger", "Operator", "Source",   "External",
};

constexpr std::string_view card_kind_name(CardKind kind) {
  return kCardKindNames[static_cast<std::size_t>(kind)];
}

// Exact, case-sensitive match of a kind's name: "data" and " Data" are not kinds.
std::optional<CardKind> parse_card_kind_name(std::string_view text);

}  // namespace tolm::spec
