#include "samples.h"

#include "roundtrip.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "prompt_test_support.h"
#include "tolm/spec/decimal.h"
#include "tolm/spec/metadata_rules.h"
#include "tolm/verify/task_id.h"

namespace tolm::roundtrip {

std::string semver_text(Gen& g) {
  auto number = [&g] { return std::to_string(g.rng.one_in(2) ? g.rng.below(10) : g.rng.below(100000)); };
  std::string out = number() + "." + number() + "." + number();
  if (g.rng.one_in(3)) out += "-" + std::string(g.rng.one_in(2) ? "rc.1" : "alpha-" + number());
  if (g.rng.one_in(4)) out += "+b." + number();
  return out;
}

spec::Uuid Sample<spec::Uuid>::make(Gen& g) {
  spec::Uuid u;
  for (auto& b : u.bytes) b = static_cast<std::uint8_t>(g.rng.next());
  return u;
}

std::string uuid_v7_text(Gen& g) {
  std::array<std::uint8_t, 10> random{};
  for (auto& b : random) b = static_cast<std::uint8_t>(g.rng.next());
  return spec::uuid_to_string(spec::uuid_v7_from_parts(g.rng.next() >> 16, random));
}

codec::UtcDateTime instant(Gen& g) {
  using namespace std::chrono;
  // 0001-01-01 to 9999-12-31.
  constexpr std::int64_t first = -62135596800;
  constexpr std::int64_t last = 253402300799;
  codec::UtcDateTime t;
  t.seconds = sys_seconds(seconds(first + static_cast<std::int64_t>(g.rng.below(last - first))));
  static constexpr std::array<std::uint32_t, 4> kUnits = {1'000'000'000, 1'000'000, 1'000, 1};
  std::uint32_t unit = kUnits[g.rng.below(kUnits.size())];
  t.nanos = unit == 1'000'000'000 ? 0 : static_cast<std::uint32_t>(g.rng.below(1'000'000'000 / unit)) * unit;
  return t;
}

std::string decimal_text(Gen& g) {
  std::string text = std::to_string(g.rng.below(1'000'000));
  if (g.rng.one_in(2)) text += "." + std::to_string(g.rng.below(100000));
  return *spec::normalize_non_negative_decimal(text);
}

semver::RegisterPathVersion Sample<semver::RegisterPathVersion>::make(Gen& g) {
  switch (g.rng.below(3)) {
    case 0:
      return {semver::RegisterPathVersion::Form::Partial, std::to_string(g.rng.below(50))};
    case 1:
      return {semver::RegisterPathVersion::Form::Partial,
              std::to_string(g.rng.below(50)) + "." + std::to_string(g.rng.below(50))};
    default:
      return {semver::RegisterPathVersion::Form::Pin, semver_text(g)};
  }
}

prompt::ProviderName Sample<prompt::ProviderName>::make(Gen& g) {
  static constexpr std::array<std::string_view, 5> kBuiltIn = {"openai", "anthropic", "google",
                                                               "vertex", "vyx"};
  if (g.rng.one_in(2)) {
    if (auto p = prompt::parse_provider_name(kBuiltIn[g.rng.below(kBuiltIn.size())])) return *p;
  }
  return checked<prompt::ProviderName>(
      g, [](const prompt::ProviderName&) { return true; },
      [](Gen& gen) {
        auto p = prompt::parse_provider_name(gen.word());
        return p ? *p : prompt::ProviderName::open_ai();
      },
      "provider");
}

// The stand-in engine keeps the authored record; it refuses an empty model and a native
// body without its format, which are therefore not made.
prompt::Prompt Sample<prompt::Prompt>::make(Gen& g) {
  auto authored = g.make<prompt::AuthoredPrompt>();
  if (authored.model.empty()) authored.model = g.word();
  if (authored.body && !authored.format) authored.format = g.make<prompt::PromptFormat>();
  auto compiled = prompt::validate_prompt(std::move(authored));
  if (!compiled) {
    g.fail("the stand-in prompt engine refused a generated prompt: " + compiled.error().display());
    prompt::AuthoredPrompt plain;
    plain.model = "m";
    return *prompt::validate_prompt(std::move(plain));
  }
  return std::move(*compiled);
}

verify::ComparisonOperator Sample<verify::ComparisonOperator>::make(Gen& g) {
  auto kind = static_cast<verify::OperatorKind>(g.rng.below(verify::kOperatorCount));
  if (verify::is_parameterized(kind)) return g.make<verify::ParameterizedComparisonOperator>();
  return kind;
}

card::data::ColValue Sample<card::data::ColValue>::make(Gen& g) {
  using card::data::ColValue;
  if (auto deep = g.take_deep()) {
    // Lists in lists down to the bound, an empty list at the bottom.
    ColValue v{std::vector<ColValue>{}};
    for (int i = 1; i < *deep; ++i) v = ColValue(std::vector<ColValue>{std::move(v)});
    return v;
  }
  switch (g.rng.below(5)) {
    case 0:
      return ColValue(g.make<std::int64_t>());
    case 1:
      return ColValue(*card::data::FiniteFloat::make(g.number()));
    case 2:
      return ColValue(g.text());
    case 3:
      return ColValue(g.make<bool>());
    default: {
      std::vector<ColValue> items;
      ++g.depth;
      for (std::size_t n = g.count(); n > 0; --n) items.push_back(make(g));
      --g.depth;
      return ColValue(std::move(items));
    }
  }
}

client::GatewayLimit Sample<client::GatewayLimit>::make(Gen& g) {
  return g.by_description<client::GatewayLimit>();
}

client::ProviderCredentialWriteSource Sample<client::ProviderCredentialWriteSource>::make(Gen& g) {
  switch (g.rng.below(3)) {
    case 0:
      return g.make<client::EnvironmentSource>();
    case 1:
      return g.make<client::ExternalSecretSource>();
    default:
      return g.make<client::ManagedSecretSource>();
  }
}

service::RunLabels FieldSample<codec::RunLabelsCodec>::make(Gen& g) {
  service::RunLabels labels;
  auto key_ok = [](const std::string& k) { return spec::check_metadata_key(k).has_value(); };
  auto value_ok = [](const std::string& v) { return spec::check_label_value(v).has_value(); };
  for (std::size_t n = g.count(); n > 0; --n) {
    labels.insert_or_assign(checked_word(g, key_ok), checked_word(g, value_ok));
  }
  return labels;
}

namespace {

card::TextMap word_map(Gen& g) {
  card::TextMap out;
  for (std::size_t n = g.count(); n > 0; --n) out.insert_or_assign(g.word(), g.rng.one_in(3) ? g.text() : g.word());
  return out;
}

std::string semver_sample(Gen& g) { return semver_text(g); }
std::optional<std::string> optional_uuid_v7(Gen& g) {
  if (g.rng.one_in(3)) return std::nullopt;
  return uuid_v7_text(g);
}
card::TextMap label_sample(Gen& g) { return checked(g, card::check_labels, word_map, "labels"); }
card::TextMap annotation_sample(Gen& g) { return checked(g, card::check_annotations, word_map, "annotations"); }

std::string json_path(Gen& g) {
  std::string out = "$";
  for (std::size_t n = g.rng.below(4); n > 0; --n) {
    out += g.rng.one_in(3) ? "[" + std::to_string(g.rng.below(10)) + "]" : "." + g.word();
  }
  return out;
}
std::optional<std::string> optional_json_path(Gen& g) {
  if (g.rng.one_in(3)) return std::nullopt;
  return json_path(g);
}
std::optional<std::string> optional_url(Gen& g) {
  static constexpr std::array<std::string_view, 3> kSchemes = {"https://", "http://", "s3://"};
  if (g.rng.one_in(3)) return std::nullopt;
  std::string url = std::string(kSchemes[g.rng.below(kSchemes.size())]) + g.word() + ".example";
  if (g.rng.one_in(2)) url += ":" + std::to_string(1 + g.rng.below(65535));
  for (std::size_t n = g.rng.below(3); n > 0; --n) url += "/" + g.word();
  if (g.rng.one_in(3)) url += "?q=" + g.word();
  if (!client::cards::check_optional_url(url)) g.fail("the made URL " + url + " is refused");
  return url;
}
std::string upload_id(Gen& g) { return "tlu_" + uuid_v7_text(g); }
std::string uuid_v7_sample(Gen& g) { return uuid_v7_text(g); }
std::string currency(Gen& g) {
  std::string out;
  for (int i = 0; i < 3; ++i) out += static_cast<char>('A' + g.rng.below(26));
  return out;
}
// "key#path/segments", the path's segments non-empty and not "." or "..".
std::string secret_reference(Gen& g) {
  std::string out = g.word() + "#" + g.word();
  for (std::size_t n = g.rng.below(3); n > 0; --n) out += "/" + g.word();
  return out;
}

prompt::testing::TestEngine& stand_in_engine() {
  static prompt::testing::TestEngine engine;
  return engine;
}

}  // namespace

void add_samples() {
  prompt::install_prompt_engine(&stand_in_engine());
  check_sample(spec::check_version, semver_sample);
  check_sample(spec::check_optional_uuid_v7, optional_uuid_v7);
  check_sample(card::check_labels, label_sample);
  check_sample(card::check_annotations, annotation_sample);
  check_sample(verify::check_json_path_field, json_path);
  check_sample(verify::check_optional_json_path_field, optional_json_path);
  check_sample(client::cards::check_upload_id, upload_id);
  check_sample(client::cards::check_uuid_v7_text, uuid_v7_sample);
  check_sample(client::cards::check_optional_url, optional_url);
  check_sample(client::check_currency_code, currency);
  check_sample(client::check_secret_reference, secret_reference);
}

}  // namespace tolm::roundtrip
