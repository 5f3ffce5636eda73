// Test support for the prompt spec types: readers over a JSON value or a held copy that
// give "ok" or the error text, and a small stand-in prompt engine.
//
// The stand-in engine refuses an empty model and a `body` without `format` (as the real
// engine does), declares every "${name}" of the system text and of message texts as a
// text variable and every "${media:name}" as a media placeholder, and keeps the authored
// record. A TestPrompt can be given a replaced native request (`rebuilt`), which its
// authored form then returns instead of the record it was compiled from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/source.h"
#include "tolm/prompt/engine.h"

namespace tolm::prompt::testing {

template <class T>
std::string value_error(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = codec::decode_value<T>(std::move(*v));
  return r ? "ok" : r.error().to_string();
}

template <class T>
std::string held_error(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  codec::ValueSource src(*v, /*held=*/true);
  auto r = codec::read<T>(src);
  return r ? "ok" : r.error().to_string();
}

template <class T>
T value_of(std::string_view json) {
  auto v = codec::parse_json(json);
  EXPECT_TRUE(v) << json;
  auto r = codec::decode_value<T>(std::move(*v));
  EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().to_string());
  return std::move(*r);
}

class TestPrompt final : public Prompt::Impl {
 public:
  std::optional<AuthoredPrompt> authored;  // the record compiled from
  std::optional<AuthoredPrompt> rebuilt;   // a replaced native request, in authored form
  std::vector<std::string> vars;
  std::vector<std::string> media;
  std::optional<PromptError> authored_failure;

  std::unique_ptr<Prompt::Impl> clone() const override { return std::make_unique<TestPrompt>(*this); }
  const std::vector<std::string>& variables() const override { return vars; }
  const std::vector<std::string>& media_variables() const override { return media; }
  std::expected<AuthoredPrompt, PromptError> authored_form() const override {
    if (authored_failure) return std::unexpected(*authored_failure);
    if (rebuilt) return *rebuilt;
    return *authored;
  }
  bool equals(const Prompt::Impl& other) const override {
    auto* o = dynamic_cast<const TestPrompt*>(&other);
    return o && o->authored == authored && o->rebuilt == rebuilt && o->vars == vars &&
           o->media == media;
  }
};

inline void collect_placeholders(std::string_view text, TestPrompt& out) {
  std::size_t at = 0;
  while ((at = text.find("${", at)) != std::string_view::npos) {
    std::size_t end = text.find('}', at);
    if (end == std::string_view::npos) return;
    std::string name(text.substr(at + 2, end - at - 2));
    auto& list = name.rfind("media:", 0) == 0 ? out.media : out.vars;
    if (&list == &out.media) name = name.substr(6);
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    at = end + 1;
  }
}

class TestEngine final : public PromptEngine {
 public:
  std::expected<Prompt, PromptError> validate_prompt(AuthoredPrompt a) const override {
    ++calls;
    if (a.model.empty()) {
      return std::unexpected(PromptError::invalid_field("model", "must be a nonempty provider model id"));
    }
    if (a.body && !a.format) {
      return std::unexpected(PromptError::invalid_field("format", "native `body` requires a `format`"));
    }
    auto p = std::make_unique<TestPrompt>();
    if (a.system) collect_placeholders(*a.system, *p);
    if (a.messages) {
      for (const auto& m : *a.messages) {
        if (const auto* text = m.content.text()) {
          collect_placeholders(*text, *p);
        } else {
          for (const auto& block : *m.content.blocks()) {
            if (const auto* t = std::get_if<TextBlock>(&block)) collect_placeholders(t->text, *p);
            if (const auto* i = std::get_if<ImageBlock>(&block)) {
              if (const auto* s = i->source.placeholder()) collect_placeholders(*s, *p);
            }
          }
        }
      }
    }
    p->authored = std::move(a);
    return Prompt(std::move(p));
  }
  mutable int calls = 0;
};

// Installs an engine for the lifetime of the guard.
class ScopedEngine {
 public:
  explicit ScopedEngine(const PromptEngine& engine) : previous_(installed_prompt_engine()) {
    install_prompt_engine(&engine);
  }
  ~ScopedEngine() { install_prompt_engine(previous_); }
  ScopedEngine(const ScopedEngine&) = delete;
  ScopedEngine& operator=(const ScopedEngine&) = delete;

 private:
  const PromptEngine* previous_;
};

inline TestPrompt& test_impl(Prompt& p) { return dynamic_cast<TestPrompt&>(p.impl()); }

}  // namespace tolm::prompt::testing
