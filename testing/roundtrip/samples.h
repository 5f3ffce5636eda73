// Samples of the types and fields whose codecs validate what the descriptions do not show
// (see generate.h): valid values, made from the generator's randomness.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generate.h"
#include "tolm/agent/agent_spec.h"
#include "tolm/card/data_spec.h"
#include "tolm/card/envelope.h"
#include "tolm/card/spec_common.h"
#include "tolm/client/cards/registry_wire.h"
#include "tolm/client/documents/gateway_credential.h"
#include "tolm/client/documents/gateway_governance.h"
#include "tolm/client/documents/gateway_policy.h"
#include "tolm/client/documents/uuid_field.h"
#include "tolm/client/secret.h"
#include "tolm/codec/timestamp.h"
#include "tolm/error/error_codec.h"
#include "tolm/ops/operator_spec.h"
#include "tolm/ops/trigger_spec.h"
#include "tolm/prompt/authored.h"
#include "tolm/prompt/engine.h"
#include "tolm/prompt/provider_name.h"
#include "tolm/service/experiment_spec.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/inlineable_ref.h"
#include "tolm/spec/uuid.h"
#include "tolm/verify/comparison_operator.h"
#include "tolm/verify/task_id.h"
#include "tolm/verify/verifier_spec.h"

namespace tolm::roundtrip {

// Texts and values that the value rules accept.
std::string semver_text(Gen& g);     // "1.2.3", "0.10.0-rc.1+b.7"
std::string uuid_v7_text(Gen& g);    // a version-7 UUID, lower-case hyphenated
codec::UtcDateTime instant(Gen& g);  // years 1..9999, fractions of 0, 3, 6 or 9 digits
std::string decimal_text(Gen& g);    // a canonical non-negative decimal
// A value of `make` that `check` accepts (the first of 64 tries), else fails the generator.
template <class M, class Check>
M checked(Gen& g, Check check, M (*make)(Gen&), std::string_view what) {
  for (int tries = 0; tries < 64; ++tries) {
    M m = make(g);
    if (check(m)) return m;
  }
  g.fail("no generated " + std::string(what) + " passed its check");
  return make(g);
}
// A word that `check` accepts.
template <class Check>
std::string checked_word(Gen& g, Check check) {
  return checked<std::string>(g, check, [](Gen& gen) { return gen.word(); }, "word");
}

template <>
struct Sample<spec::Uuid> {
  static spec::Uuid make(Gen& g);
};
template <>
struct Sample<spec::CardKind> {
  static spec::CardKind make(Gen& g) {
    return static_cast<spec::CardKind>(g.rng.below(spec::kCardKindCount));
  }
};
template <>
struct Sample<semver::RegisterPathVersion> {
  static semver::RegisterPathVersion make(Gen& g);
};
template <>
struct Sample<codec::UtcDateTime> {
  static codec::UtcDateTime make(Gen& g) { return instant(g); }
};
template <>
struct Sample<verify::TaskId> {
  static verify::TaskId make(Gen& g) { return {g.word()}; }
};
template <>
struct Sample<prompt::ProviderName> {
  static prompt::ProviderName make(Gen& g);
};
template <>
struct Sample<prompt::Prompt> {
  static prompt::Prompt make(Gen& g);
};
template <>
struct Sample<verify::ComparisonOperator> {
  static verify::ComparisonOperator make(Gen& g);
};
// A task verifier runs one check: no dependencies, no condition.
template <>
struct Sample<verify::VerifierTask> {
  static verify::VerifierTask make(Gen& g) {
    auto task = g.by_description<verify::VerifierTask>();
    std::visit(
        [](auto& t) {
          t.depends_on.clear();
          t.condition.reset();
        },
        task);
    return task;
  }
};
// Column values: a timestamp is only ever built in memory and is written as text, which
// reads back as a string, so it is not made here.
template <>
struct Sample<card::data::ColValue> {
  static card::data::ColValue make(Gen& g);
};
template <class T>
struct Sample<spec::Box<T>> {
  static spec::Box<T> make(Gen& g) { return spec::Box<T>(g.make<T>()); }
};
template <>
struct Sample<client::Secret> {
  static client::Secret make(Gen& g) { return client::Secret(g.text()); }
};
template <>
struct Sample<client::cards::PlanSize> {
  static client::cards::PlanSize make(Gen& g) {
    client::cards::PlanSize size{.value = g.make<std::uint64_t>(), .negative = g.rng.one_in(3)};
    // A negative size is read from a signed 64-bit integer: its magnitude is 1 to 2^63.
    if (size.negative) size.value = 1 + size.value % (std::uint64_t{1} << 63);
    return size;
  }
};
template <>
struct Sample<client::GatewayPayloadFields> {
  static client::GatewayPayloadFields make(Gen& g) {
    client::GatewayPayloadFields out;
    if (g.rng.one_in(2)) out.insert(client::GatewayPayloadField::Request);
    if (g.rng.one_in(2)) out.insert(client::GatewayPayloadField::Response);
    return out;
  }
};
// Described types read by codecs of their own, which add rules checked in samples.cc.
template <>
struct Sample<client::GatewayLimit> {
  static client::GatewayLimit make(Gen& g);
};
template <>
struct Sample<client::ProviderCredentialWriteSource> {
  static client::ProviderCredentialWriteSource make(Gen& g);
};

// Operator and trigger specs: one map holding the description beside the action's or
// trigger's tag and fields.
template <>
struct Sample<ops::TriggerSpec> {
  static ops::TriggerSpec make(Gen& g) {
    ops::TriggerSpec out;
    out.description = g.make<std::optional<std::string>>();
    out.trigger = g.make<ops::TriggerKind>();
    return out;
  }
};
template <>
struct Sample<ops::OperatorSpec> {
  static ops::OperatorSpec make(Gen& g) {
    ops::OperatorSpec out;
    out.description = g.make<std::optional<std::string>>();
    out.action = g.make<ops::OperatorAction>();
    out.budget = g.make<std::optional<ops::OperatorBudget>>();
    return out;
  }
};

// Field codecs.
template <>
struct FieldSample<codec::Usize> {
  static std::uint64_t make(Gen& g) { return g.make<std::uint64_t>(); }
};
template <>
struct FieldSample<agent::OptionalUsizeCodec> {
  static std::optional<std::uint64_t> make(Gen& g) { return g.make<std::optional<std::uint64_t>>(); }
};
template <class T>
struct FieldSample<codec::PresentOrAbsent<T>> {
  static std::optional<T> make(Gen& g) { return g.make<std::optional<T>>(); }
};
template <class T, auto Check>
struct FieldSample<codec::MapCodec<T, Check>> {
  static std::map<std::string, T> make(Gen& g) {
    std::map<std::string, T> out;
    ++g.depth;
    for (std::size_t n = g.count(); n > 0; --n) out.insert_or_assign(checked_word(g, Check), g.make<T>());
    --g.depth;
    return out;
  }
};
template <auto Check>
struct FieldSample<codec::ListOf<codec::CheckedText<Check>>> {
  static std::vector<std::string> make(Gen& g) {
    std::vector<std::string> out;
    for (std::size_t n = g.count(); n > 0; --n) out.push_back(checked_word(g, Check));
    return out;
  }
};
template <>
struct FieldSample<client::FormattedUuid> {
  static spec::Uuid make(Gen& g) { return Sample<spec::Uuid>::make(g); }
};
template <>
struct FieldSample<client::DecimalText> {
  static std::string make(Gen& g) { return decimal_text(g); }
};
template <>
struct FieldSample<client::PositiveCount> {
  static std::uint64_t make(Gen& g) { return std::max<std::uint64_t>(1, g.make<std::uint64_t>()); }
};
template <>
struct FieldSample<client::OptionalPositiveCount> {
  static std::optional<std::uint64_t> make(Gen& g) {
    if (g.rng.one_in(3)) return std::nullopt;
    return FieldSample<client::PositiveCount>::make(g);
  }
};
template <>
struct FieldSample<prompt::OptionalJsonObjectCodec> {
  static std::optional<codec::Object> make(Gen& g) { return g.make<std::optional<codec::Object>>(); }
};
template <>
struct FieldSample<codec::ExperimentInstantCodec> {
  static std::optional<codec::UtcDateTime> make(Gen& g) {
    if (g.rng.one_in(3)) return std::nullopt;
    return instant(g);
  }
};
template <>
struct FieldSample<codec::RunLabelsCodec> {
  static service::RunLabels make(Gen& g);
};

}  // namespace tolm::roundtrip
