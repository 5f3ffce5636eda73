#include "tolm/utils/py/signature.h"

#include <gtest/gtest.h>

namespace tolm::py {
namespace {

TEST(Signature, ParsesInstanceMethodsWithKeywordOnlyParameters) {
  constexpr Signature sig = parse_signature("get($self, card_ref, /, limit=None, *, space, uid=None)\n--\n\nDoc.");
  static_assert(sig.valid);
  EXPECT_EQ(sig.name, "get");
  EXPECT_EQ(sig.text, "($self, card_ref, /, limit=None, *, space, uid=None)");
  EXPECT_TRUE(sig.has_self);
  ASSERT_EQ(sig.count, 4u);
  EXPECT_EQ(sig.positional, 2u);
  EXPECT_EQ(sig.positional_only, 1u);
  EXPECT_EQ(sig.required_positional, 1u);
  EXPECT_EQ(sig.params[0].kind, ParamKind::PositionalOnly);
  EXPECT_EQ(sig.params[1].kind, ParamKind::PositionalOrKeyword);
  EXPECT_EQ(sig.params[2].name, "space");
  EXPECT_EQ(sig.params[2].kind, ParamKind::KeywordOnly);
  EXPECT_FALSE(sig.params[2].has_default);
  EXPECT_TRUE(sig.params[3].has_default);
  EXPECT_FALSE(sig.var_keyword);
}

TEST(Signature, ParsesConstructorsStaticMethodsAndOpenKeywords) {
  constexpr Signature ctor = parse_signature("TolmClient(server_url=None, credential=None, grpc_url=None)\n--\n\nX");
  static_assert(ctor.valid && !ctor.has_self);
  EXPECT_EQ(ctor.name, "TolmClient");
  EXPECT_EQ(ctor.required_positional, 0u);
  EXPECT_EQ(ctor.positional, 3u);

  constexpr Signature open = parse_signature("list($self, **kwargs)");
  static_assert(open.valid);
  EXPECT_EQ(open.count, 0u);
  EXPECT_TRUE(open.var_keyword);
  EXPECT_EQ(open.var_keyword_name, "kwargs");
  EXPECT_EQ(bound_slot_count(open), 1u);

  constexpr Signature none = parse_signature("run_tolm_cli()\n--\n\nRun.");
  static_assert(none.valid && none.count == 0);
  constexpr Signature quoted = parse_signature("on_behalf_of($self, subject_token, audience=\"a,b\")");
  static_assert(quoted.valid && quoted.count == 2);
}

TEST(Signature, RefusesUnusableSignatures) {
  static_assert(!parse_signature("no signature here").valid);
  static_assert(!parse_signature("f(a=1, b)").valid);        // required after default
  static_assert(!parse_signature("f(a, a)").valid);          // duplicate
  static_assert(!parse_signature("f(*args)").valid);         // not supported
  static_assert(!parse_signature("f(**kw, a)").valid);       // nothing after **kwargs
  static_assert(!parse_signature("f(a, $self)").valid);      // $self only first
  static_assert(!parse_signature("f(a)\nmore\n--\n\n").valid);
  SUCCEED();
}

TEST(Signature, ReadsDefaultLiterals) {
  constexpr Signature sig =
      parse_signature("f(a, b=None, c=True, d=False, e=-12, f=1.5, g=\"x, y\", h='', /, *, i=0)");
  static_assert(sig.valid);
  struct Case {
    std::size_t index;
    bool has_default;
    DefaultKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {0, false, DefaultKind::None, ""},    {1, true, DefaultKind::None, ""},
      {2, true, DefaultKind::True, ""},     {3, true, DefaultKind::False, ""},
      {4, true, DefaultKind::Int, "-12"},   {5, true, DefaultKind::Float, "1.5"},
      {6, true, DefaultKind::Str, "x, y"},  {7, true, DefaultKind::Str, ""},
      {8, true, DefaultKind::Int, "0"},
  };
  ASSERT_EQ(sig.count, std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(sig.params[c.index].has_default, c.has_default);
    if (!c.has_default) continue;
    EXPECT_EQ(sig.params[c.index].default_kind, c.kind);
    EXPECT_EQ(sig.params[c.index].default_text, c.text);
  }
}

TEST(Signature, RefusesDefaultsThatAreNotLiterals) {
  static_assert(!parse_signature("f(a=[])").valid);
  static_assert(!parse_signature("f(a=none)").valid);
  static_assert(!parse_signature("f(a=1e5)").valid);
  static_assert(!parse_signature("f(a=1.)").valid);
  static_assert(!parse_signature("f(a=\"x\\\"y\")").valid);  // escapes are not read
  static_assert(!parse_signature("f(a='x\")").valid);
  static_assert(!parse_signature("f(a=)").valid);
  SUCCEED();
}

TEST(Signature, MessageTexts) {
  constexpr Signature fixed = parse_signature("get($self, card_ref)");
  EXPECT_EQ(too_many_positional_text(fixed, "Cards.get()", 2),
            "Cards.get() takes 1 positional arguments but 2 were given");
  constexpr Signature ranged = parse_signature("f(a, b=1, c=2)");
  EXPECT_EQ(too_many_positional_text(ranged, "f()", 4), "f() takes from 1 to 3 positional arguments but 4 were given");
  constexpr Signature zero = parse_signature("f(a=1)");
  EXPECT_EQ(too_many_positional_text(zero, "f()", 1), "f() takes from 0 to 1 positional arguments but 1 was given");

  std::string_view one[] = {"card_ref"};
  EXPECT_EQ(missing_arguments_text("Cards.get()", "positional", one, 1),
            "Cards.get() missing 1 required positional argument: 'card_ref'");
  std::string_view two[] = {"a", "b"};
  EXPECT_EQ(missing_arguments_text("f()", "keyword", two, 2), "f() missing 2 required keyword arguments: 'a' and 'b'");
  std::string_view three[] = {"a", "b", "c"};
  EXPECT_EQ(missing_arguments_text("f()", "positional", three, 3),
            "f() missing 3 required positional arguments: 'a', 'b', and 'c'");
}

TEST(Signature, CallNames) {
  EXPECT_EQ((CallName{"Cards", "get"}.full()), "Cards.get()");
  EXPECT_EQ((CallName{{}, "timestamp_format"}.full()), "timestamp_format()");
}

}  // namespace
}  // namespace tolm::py
