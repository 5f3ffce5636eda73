#include "tolm/codec/timestamp.h"

#include <date/date.h>

namespace tolm::codec {

namespace {

constexpr std::string_view kPremature = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  // Reads exactly n digits.
  std::expected<int, std::string_view> digits(int n) {
    int v = 0;
    for (int k = 0; k < n; ++k) {
      if (i >= s.size()) return std::unexpected(kPremature);
      char c = s[i];
      if (c < '0' || c > '9') return std::unexpected(kInvalid);
      v = v * 10 + (c - '0');
      ++i;
    }
    return v;
  }
  std::expected<void, std::string_view> expect(char a, char b = 0) {
    if (i >= s.size()) return std::unexpected(kPremature);
    if (s[i] != a && (b == 0 || s[i] != b)) return std::unexpected(kInvalid);
    ++i;
    return {};
  }
};

}  // namespace

std::expected<UtcDateTime, std::string> parse_rfc3339(std::string_view text) {
  Cursor c{text};
  auto fail = [](std::string_view m) { return std::unexpected(std::string(m)); };
  auto year = c.digits(4);
  if (!year) return fail(year.error());
  if (auto r = c.expect('-'); !r) return fail(r.error());
  auto month = c.digits(2);
  if (!month) return fail(month.error());
  if (auto r = c.expect('-'); !r) return fail(r.error());
  auto day = c.digits(2);
  if (!day) return fail(day.error());
  if (c.i >= text.size()) return fail(kPremature);
  if (text[c.i] != 'T' && text[c.i] != 't' && text[c.i] != ' ') return fail(kInvalid);
  ++c.i;
  auto hour = c.digits(2);
  if (!hour) return fail(hour.error());
  if (auto r = c.expect(':'); !r) return fail(r.error());
  auto minute = c.digits(2);
  if (!minute) return fail(minute.error());
  if (auto r = c.expect(':'); !r) return fail(r.error());
  auto second = c.digits(2);
  if (!second) return fail(second.error());
  std::uint32_t nanos = 0;
  if (c.i < text.size() && text[c.i] == '.') {
    ++c.i;
    int count = 0;
    while (c.i < text.size() && text[c.i] >= '0' && text[c.i] <= '9') {
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[c.i] - '0');
      ++count;
      ++c.i;
    }
    if (count == 0) return fail(c.i >= text.size() ? kPremature : kInvalid);
    for (int k = count; k < 9; ++k) nanos *= 10;
  }
  if (c.i >= text.size()) return fail(kPremature);
  int offset_minutes = 0;
  char z = text[c.i++];
  if (z == '+' || z == '-') {
    auto oh = c.digits(2);
    if (!oh) return fail(oh.error());
    if (auto r = c.expect(':'); !r) return fail(r.error());
    auto om = c.digits(2);
    if (!om) return fail(om.error());
    if (*oh > 23 || *om > 59) return fail(kOutOfRange);
    offset_minutes = (*oh * 60 + *om) * (z == '-' ? -1 : 1);
  } else if (z != 'Z' && z != 'z') {
    return fail(kInvalid);
  }
  if (c.i != text.size()) return fail(kTrailing);

  date::year_month_day ymd{date::year{*year}, date::month{static_cast<unsigned>(*month)},
                           date::day{static_cast<unsigned>(*day)}};
  if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 60) return fail(kOutOfRange);
  bool leap = *second == 60;
  if (leap && *minute != 59) return fail(kOutOfRange);
  auto local = date::sys_days(ymd) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
               std::chrono::seconds(leap ? 59 : *second);
  UtcDateTime t;
  t.seconds = std::chrono::time_point_cast<std::chrono::seconds>(
      local - std::chrono::minutes(offset_minutes));
  t.nanos = nanos + (leap ? 1'000'000'000u : 0u);
  return t;
}

std::string format_rfc3339(const UtcDateTime& t) {
  std::uint32_t nanos = t.nanos;
  bool leap = nanos >= 1'000'000'000u;
  if (leap) nanos -= 1'000'000'000u;
  auto day = date::floor<date::days>(t.seconds);
  date::year_month_day ymd{day};
  date::hh_mm_ss<std::chrono::seconds> hms{t.seconds - day};
  std::string out;
  int year = static_cast<int>(ymd.year());
  char buf[48];
  if (year >= 0 && year <= 9999) {
    std::snprintf(buf, sizeof buf, "%04d", year);
  } else {
    std::snprintf(buf, sizeof buf, "%+05d", year);
  }
  out += buf;
  std::snprintf(buf, sizeof buf, "-%02u-%02uT%02d:%02d:%02d", static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()) + (leap ? 1 : 0));
  out += buf;
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03u", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06u", nanos / 1'000);
    } else {
      std::snprintf(buf, sizeof buf, ".%09u", nanos);
    }
    out += buf;
  }
  out += 'Z';
  return out;
}

ReadResult<UtcDateTime> Codec<UtcDateTime>::read(Source& src) {
  auto text = Codec<std::string>::read(src);
  if (!text) return std::unexpected(std::move(text.error()));
  auto t = parse_rfc3339(*text);
  if (!t) return std::unexpected(src.fix(custom_error(std::move(t.error()))));
  return *t;
}

}  // namespace tolm::codec
