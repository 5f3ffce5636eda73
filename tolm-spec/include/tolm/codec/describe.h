// Records described once; their readers and writers derived.
//
// A record type T gets a description, a specialisation of Record<T> beside the type:
//
//   struct Origin { std::string repo, commit; std::optional<std::string> path; bool dirty; };
//   template <> struct tolm::codec::Record<Origin> {
//     static constexpr std::string_view name = "Origin";     // "struct Origin" in messages
//     static constexpr RecordOptions options{.unknown = Unknown::Skip};  // see options.h
//     static constexpr auto fields = std::make_tuple(
//         field("repo", &Origin::repo).check(non_empty),
//         field("commit", &Origin::commit),
//         field("path", &Origin::path).skip_if_none(),
//         field("dirty", &Origin::dirty).or_default().skip_if_false());
//   };
//   TOLM_DECLARE_CODEC(Origin);
//
// and the record's one source file compiles its codec:
//
//   #include "tolm/codec/define.h"
//   namespace tolm::codec { TOLM_DEFINE_CODEC(Origin) }
//
// and then decode_json<Origin>(text), decode_value<Origin>(value), read<Origin>(source),
// encode_json(origin), encode_value(origin) and write(sink, origin) all work, over every
// source and sink, without compiling the record walk again where they are called.
// Enumerations without content describe their names with Enum<E>; unions (std::variant
// aliases or classes derived from std::variant) their tagging with Union<V>, declared and
// defined like records:
//
//   using VersionBump = std::variant<Major, Minor, Patch, Pre, Build, PreBuild>;
//   template <> struct Union<VersionBump> {
//     static constexpr std::string_view name = "VersionBump";
//     static constexpr Tagging tagging = Tagging::External;
//     static constexpr std::array<std::string_view, 6> names = {"major", ..., "pre_build"};
//   };
//   TOLM_DECLARE_CODEC(VersionBump);
//
// Internal tagging also gives the option `tag` ("kind", "type", "scheme", ...) and
// optionally `array_form` to accept the sequence [name, field, ...]; adjacent tagging
// `tag` and `content` ("kind"/"meta", "provider"/"body", "variant"/"data", ...), and
// optionally `in_order` to read in document order (see read_adjacent_in_order):
//
//   static constexpr UnionOptions options{.tag = "kind", .content = "meta"};
//
// Alternatives are records or unit structs (empty, undescribed) or, for adjacent, external
// and untagged unions, any type with a codec. The options and these rules are checked
// where the codec is compiled.
//
// Any type may instead specialise Codec<T> by hand (a validating string, a decimal kept
// as text, ...).
//
// Reading follows one set of rules everywhere: object and array forms, defaults, optional
// values (null reads as absent), integer widths, enumerations, first failure wins, and the
// standard error texts of error.h.
//
// This header is light: a record's header includes it, and only the source file that
// defines the codecs includes define.h with the generic walks.
#pragma once

#include "tolm/codec/codec.h"
#include "tolm/codec/entry.h"
#include "tolm/codec/enum.h"
#include "tolm/codec/field.h"
#include "tolm/codec/options.h"
#include "tolm/codec/scalar.h"

// Declares the codec of a described record or union: its read and write entry points,
// defined by TOLM_DEFINE_CODEC in one source file. Used inside namespace tolm::codec,
// after the type is complete and before anything reads or writes it.
// (`described_walk` marks a codec that is its description's walk, for tools that walk
// descriptions, such as the value generator of the round-trip tests.)
#define TOLM_DECLARE_CODEC(...)                                    \
  template <>                                                      \
  struct Codec<__VA_ARGS__> {                                      \
    using described_walk = void;                                   \
    static ReadResult<__VA_ARGS__> read(Source& src);              \
    static void write(Sink& sink, const __VA_ARGS__& value);       \
  }
