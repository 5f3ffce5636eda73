// CardIdentity: which card a reference names inside a submission set. It is a CardRef
// without its uid, so two references that differ only in their uid are one identity.
//
// Every comparison, lookup, duplicate test and sort of the card graph goes through the
// identity, in its total order: kind by position in the kind order (Data first, External
// last), then space with an absent space first, then name, then version, texts compared
// as unsigned bytes with a proper prefix first. Versions compare as text, not by
// semantic-version precedence: "1.10.0" < "1.9.0" and "1.0.0" < "1.0.0-rc.1".
//
//   identity_of(a) == identity_of(b)   // same card, whatever the uids
//
// Plain values; safe from any thread.
#pragma once

#include <compare>
#include <optional>
#include <string>

#include "tolm/spec/card_kind.h"
#include "tolm/spec/card_ref.h"

namespace tolm::spec {

struct CardIdentity {
  // Member order is the order of comparison.
  spec::CardKind kind = spec::CardKind::Data;
  std::optional<std::string> space;
  std::string name;
  std::string version;

  // std::string compares through char_traits<char>, which orders bytes as unsigned char;
  // an empty optional sorts before every present one.
  friend std::strong_ordering operator<=>(const CardIdentity&, const CardIdentity&) = default;
  friend bool operator==(const CardIdentity&, const CardIdentity&) = default;
};

// The identity of a reference: its kind, space, name and version; the uid is dropped.
CardIdentity identity_of(const spec::CardRef& ref);

// True when the two references name one card (their identities are equal).
bool same_identity(const spec::CardRef& a, const spec::CardRef& b);

// Identity order of two references, ignoring their uids.
std::strong_ordering compare_identity(const spec::CardRef& a, const spec::CardRef& b);

}  // namespace tolm::spec
