// The Trigger card's spec body: what makes a verification run, a cron schedule or the
// arrival of new observations. Also the inline form of a trigger in a verification
// binding's runs_on.
//
//   {"description": "nightly", "kind": "schedule", "cron": "0 3 * * *", "tz": "Europe/Oslo"}
//   {"kind": "observations_ready"}
//
// The trigger is merged into the spec's own map beside "description". `cron` and `tz` are
// held unchanged (no cron or time-zone check while reading). Unknown keys are refused;
// "observations_ready" has no fields, so any key beside its tag is refused. The trigger is
// read from a held copy, so its tag may also be the variant's position. No sequence form.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "tolm/codec/describe.h"

namespace tolm::ops {

struct ScheduleTrigger {
  std::string cron;
  std::optional<std::string> tz;
  friend bool operator==(const ScheduleTrigger&, const ScheduleTrigger&) = default;
};

// Fires when new observations are ready; has no fields.
struct ObservationsReadyTrigger {
  friend bool operator==(const ObservationsReadyTrigger&, const ObservationsReadyTrigger&) =
      default;
};

// Internally tagged by "kind": "schedule", "observations_ready".
struct TriggerKind : std::variant<ScheduleTrigger, ObservationsReadyTrigger> {
  using variant::variant;
  friend bool operator==(const TriggerKind&, const TriggerKind&) = default;
};

struct TriggerSpec {
  std::optional<std::string> description;
  TriggerKind trigger;
  friend bool operator==(const TriggerSpec&, const TriggerSpec&) = default;
};

// Readers over a JSON value (consumed). decode_json<TriggerSpec>(text) reads the same from
// JSON text, with positions.
codec::ReadResult<TriggerSpec> read_trigger_spec(codec::Value value);
// The trigger from the spec's remaining entries (everything but "description"), in
// document order.
codec::ReadResult<TriggerKind> read_trigger_activation(codec::Object remaining);

}  // namespace tolm::ops

namespace tolm::codec {

template <>
struct Record<ops::ScheduleTrigger> {
  static constexpr std::string_view name = "variant TriggerKind::Schedule";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields =
      std::make_tuple(field("cron", &ops::ScheduleTrigger::cron),
                      field("tz", &ops::ScheduleTrigger::tz).skip_if_none());
};
TOLM_DECLARE_CODEC(ops::ScheduleTrigger);

// A record without fields that refuses every key ("there are no fields").
template <>
struct Record<ops::ObservationsReadyTrigger> {
  static constexpr std::string_view name = "variant TriggerKind::ObservationsReady";
  static constexpr RecordOptions options{.array_form = false};
  static constexpr auto fields = std::make_tuple();
};
TOLM_DECLARE_CODEC(ops::ObservationsReadyTrigger);

template <>
struct Union<ops::TriggerKind> {
  static constexpr std::string_view name = "TriggerKind";
  static constexpr Tagging tagging = Tagging::Internal;
  static constexpr UnionOptions options{.tag = "kind"};
  static constexpr std::array<std::string_view, 2> names = {"schedule", "observations_ready"};
};
TOLM_DECLARE_CODEC(ops::TriggerKind);

// One map: "description", then the trigger's tag and fields.
template <>
struct Codec<ops::TriggerSpec> {
  static ReadResult<ops::TriggerSpec> read(Source& src);
  static void write(Sink& sink, const ops::TriggerSpec& spec);
};

}  // namespace tolm::codec
