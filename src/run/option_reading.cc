/*
 * Decides which row of the option table reads a '/' argument, and words the console line for a
 * reading the user may not have meant. option_row picks the row by its head; note_option then
 * takes that row and the word as typed, checks for look-alikes, unreadable values and existing
 * paths, and returns an OptionNote. note_phrases does the same for the number of phrases in a text
 * search. Nothing is printed or applied here: the caller acts on the note's line, reading and
 * take_value.
 */
#include "run/option_reading.h"

#include <cstring>

#include "base/fields.h"
#include "base/search_settings.h"
#include "platform/system.h"

namespace jex {
namespace {

// Each row by the head that selects it, and how a message names it.
struct RowHead {
  const char* head;
  OptionRow row;
  const char* meaning;
};

// The order matters where one head begins another: "/TEXT=" must stand before "/T", and "/LINE#"
// before "/L". With "/T" first, "/TEXT=A" would be read as totals.
const RowHead kRows[] = {
    {"/TEXT=", OptionRow::text, "text search"},
    {"/LINE#", OptionRow::line_numbers, "line numbers"},
    {"/CASE", OptionRow::case_sensitive, "text search with case"},
    {"/REGEXP=", OptionRow::regexp, "expression search"},
    {"/T", OptionRow::totals, "totals"},
    {"/NO", OptionRow::no_list, "no listing"},
    {"/NE", OptionRow::network, "network drives"},
    {"/NU", OptionRow::nul, "NUL line ends"},
    {"/CD", OptionRow::cd, "CD-ROM drives"},
    {"/OF", OptionRow::format, "listing layout"},
    {"/D", OptionRow::dirs_only, "directories only"},
    {"/+", OptionRow::include_dirs, "directories too"},
    {"/STATS", OptionRow::stats, "statistics"},
    {"/25", OptionRow::rows_25, "25 rows"},
    {"/50", OptionRow::rows_50, "50 rows"},
    {"/PAUSE", OptionRow::pause, "pause per screen"},
    {"/FILE", OptionRow::file, "listing file"},
    {"/W", OptionRow::weekday, "weekday"},
    {"/IC", OptionRow::archives, "archive members"},
    {"/SL", OptionRow::size_max, "size Less or Equal"},
    {"/SG", OptionRow::size_min, "size Greater or Equal"},
    {"/Z", OptionRow::attributes, "attributes"},
    {"/!", OptionRow::exclude, "names left out"},
    {"/G", OptionRow::date_from, "date Greater or Equal"},
    {"/L", OptionRow::date_to, "date Less or Equal"},
    {"/=", OptionRow::date_on, "date Equal"},
    {"/#", OptionRow::age, "age in days"},
    {"/PRE", OptionRow::pre, "command before"},
    {"/POST", OptionRow::post, "command after"},
};

bool starts_with(const std::string& s, const char* prefix) {
  // compare() cuts the count to what |s| holds, so an argument shorter than the prefix is simply
  // unequal.
  return s.compare(0, strlen(prefix), prefix) == 0;
}

const RowHead& head_of(OptionRow row) {
  for (const RowHead& r : kRows) {
    // Searched by value, so the table need not keep the order of the enum.
    if (r.row == row) return r;
  }
  return kRows[0];  // never: every row but unknown has a head
}

bool all_digits(const std::string& text) {
  // Empty text is no number; the size and date checks rely on this to refuse "K" alone or a
  // missing field.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string upper(std::string text) {
  upper_ascii(text);
  return text;
}

// " value" for a message, nothing for an empty value.
std::string shown_value(const std::string& value) {
  return value.empty() ? std::string() : " " + value;
}

// The value of an option, as typed, from character |at| on.
std::string value_at(const std::string& typed, size_t at) {
  return at < typed.size() ? typed.substr(at) : std::string();
}

// A size: digits, then at most one of K, M, G, T (either case).
bool readable_size(const std::string& value) {
  std::string digits = upper(value);
  // Only one letter is taken off: "10K" leaves "10" and passes, while "10KB" and "10KK" leave
  // something that is not all digits.
  if (!digits.empty() && strchr("KMGT", digits.back()) != nullptr) {
    digits.pop_back();
  }
  return all_digits(digits);
}

// A date mm-dd-yy as the date options read it: three fields of digits
// between '-' (one at the very end belongs to none), month 1 to 12, day
// 1 to 31.
bool readable_date(std::string value) {
  if (count_fields(value.c_str(), '-') != 3) return false;
  if (value.back() == '-') value.pop_back();
  // For "12-25-94" the dashes are at 2 and 5, which gives month "12", day "25" and year "94".
  const size_t first = value.find('-');
  const size_t second = value.find('-', first + 1);
  const std::string month = value.substr(0, first);
  const std::string day = value.substr(first + 1, second - first - 1);
  const std::string year = value.substr(second + 1);
  if (!all_digits(month) || !all_digits(day) || !all_digits(year)) {
    return false;
  }
  const int64_t m = read_decimal(month.c_str());
  const int64_t d = read_decimal(day.c_str());
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

OptionNote said(Reading reading, const std::string& line) {
  OptionNote note;
  note.reading = reading;
  note.line = line + "\r\n";
  // A mistake normally means the value is not to be applied; note_attributes sets this back,
  // because part of its value still counts.
  note.take_value = reading != Reading::mistake;
  return note;
}

// The value of a weekday, size, date or age option that cannot be read.
OptionNote note_filter_value(const std::string& typed, OptionRow row) {
  const char* what = nullptr;
  std::string value;
  if (row == OptionRow::weekday) {
    value = value_at(typed, 2);
    // An empty note has the reading as_typed, which means there is nothing to say. The digits are
    // checked first, so read_decimal sees no other character.
    if (all_digits(value) && read_decimal(value.c_str()) <= 6) return {};
    what = "weekday";
  } else if (row == OptionRow::size_max || row == OptionRow::size_min) {
    value = value_at(typed, 3);
    if (readable_size(value)) return {};
    what = "size";
  } else if (row == OptionRow::age) {
    value = value_at(typed, 2);
    // A bare "/#" is accepted, unlike an empty weekday, size or date.
    if (value.empty() || all_digits(value)) return {};
    what = "number of days";
  } else {
    value = value_at(typed, 2);
    if (readable_date(value)) return {};
    what = "date";
  }
  static const struct {
    OptionRow row;
    const char* form;
  } kForms[] = {
      {OptionRow::weekday, "0 is Sunday, 6 Saturday"},
      {OptionRow::size_max, "digits, optionally followed by K, M, G or T"},
      {OptionRow::size_min, "digits, optionally followed by K, M, G or T"},
      {OptionRow::age, "digits"},
  };
  // The three date rows have no entry in kForms and keep this text.
  const char* form = "mm-dd-yy, month 1 to 12, day 1 to 31";
  for (const auto& f : kForms) {
    if (f.row == row) form = f.form;
  }
  // "/W9" gives "/W9: no weekday 9 (0 is Sunday, 6 Saturday): it is ignored."
  return said(Reading::mistake, typed + ": no " + what + shown_value(value) +
                                    " (" + form + "): it is ignored.");
}

// The characters of a /Z value that name no attribute; the others count.
OptionNote note_attributes(const std::string& typed) {
  const std::string value = value_at(typed, 2);
  std::string wrong;
  for (char c : value) {
    if (strchr("RHSArhsa", c) != nullptr) continue;
    // "/ZXRQ" collects "X, Q", and the message then says "they are"; a single wrong letter gets
    // "it is".
    wrong += wrong.empty() ? "" : ", ";
    wrong += c;
  }
  // A bare "/Z" has no wrong letter but names no attribute either, so it goes on to the message.
  if (!value.empty() && wrong.empty()) return {};
  OptionNote note =
      said(Reading::mistake,
           typed + ": no attribute" + shown_value(wrong) + " (R, H, S or A): " +
               (wrong.find(',') != std::string::npos ? "they are" : "it is") +
               " ignored.");
  note.take_value = true;  // the letters that are attributes still count
  return note;
}

// Words that look like an option they are not.
OptionNote note_look_alike(const std::string& typed, OptionRow row) {
  // |typed| keeps the user's case, while the heads are in upper case.
  const std::string arg = upper(typed);
  // "/TEXT=" has a row of its own, so a word that reaches totals and begins with "/TEXT" lacks the
  // '='. "/TOTAL" does not match and gets no note.
  if (row == OptionRow::totals && starts_with(arg, "/TEXT")) {
    return said(Reading::read_as, typed +
                                      " is read as /T (totals); /TEXT= "
                                      "searches the text of files.");
  }
  if (row == OptionRow::date_to && starts_with(arg, "/LINE")) {
    return said(Reading::read_as,
                typed +
                    " is read as /L (date Less or Equal); /LINE# shows "
                    "line numbers.");
  }
  return {};
}

// Rows whose value is free text, so that no word there is misread.
bool takes_free_text(OptionRow row) {
  return row == OptionRow::text || row == OptionRow::regexp ||
         row == OptionRow::format || row == OptionRow::file ||
         row == OptionRow::exclude || row == OptionRow::pre ||
         row == OptionRow::post;
}

std::string search_it_hint(const std::string& typed) {
  return "; to search it, write it after --: jex -- " + typed;
}

}  // namespace

OptionRow option_row(const std::string& arg) {
  for (const RowHead& r : kRows) {
    if (starts_with(arg, r.head)) return r.row;
  }
  return OptionRow::unknown;
}

OptionNote note_option(const std::string& typed, OptionRow row) {
  // A word that names a file or directory was most likely meant as one.
  const bool names_path = !takes_free_text(row) && path_exists(typed);
  // Handled before anything else, since head_of has no head to return for an unknown row.
  if (row == OptionRow::unknown) {
    if (names_path) {
      return said(Reading::unknown,
                  typed + " is no option" + search_it_hint(typed));
    }
    return said(Reading::unknown,
                "Option " + typed + " is unknown: it is ignored.");
  }
  OptionNote note = note_look_alike(typed, row);
  if (row == OptionRow::attributes) note = note_attributes(typed);
  if (row == OptionRow::weekday || row == OptionRow::size_max ||
      row == OptionRow::size_min || row == OptionRow::date_from ||
      row == OptionRow::date_to || row == OptionRow::date_on ||
      row == OptionRow::age) {
    // A look-alike note is kept: "/LINE" is explained as /L, where the value check would only
    // complain that "INE" is no date.
    if (note.reading == Reading::as_typed) note = note_filter_value(typed, row);
  }
  if (!names_path) return note;
  // Only the line is replaced; the reading and take_value stay as the value check left them. An
  // existing "/lib" falls to the /L row, and "ib" is no date, so the message treats the word as a
  // path and shows how to search it.
  if (note.reading == Reading::mistake) {
    note.line = typed + " is no option" + search_it_hint(typed) + "\r\n";
    return note;
  }
  const RowHead& head = head_of(row);
  // The value could be read, so the row still applies, but the path is pointed out: an existing
  // "/tmp" gives "/tmp is read as /T (totals)" and the hint. This also replaces a look-alike note.
  return said(Reading::read_as, typed + " is read as " + head.head + " (" +
                                    head.meaning + ")" + search_it_hint(typed));
}

OptionNote note_phrases(const std::string& typed) {
  // Six is the length of "/TEXT=".
  const std::string text = value_at(typed, 6);
  char separator = '|';
  // '|' decides as soon as it parts the text; '&' is tried only otherwise. In "a|b&c" the phrases
  // are "a" and "b&c", so there is nothing to report.
  if (count_fields(text.c_str(), '|') <= 1) separator = '&';
  if (count_fields(text.c_str(), separator) <= 2) return {};
  // More than two fields mean that both separators exist. For "a|b|c|d" they are at 1 and 3: the
  // line names [a] OR [b], and "c|d" is left out.
  const size_t first = text.find(separator);
  const size_t second = text.find(separator, first + 1);
  return said(Reading::mistake,
              typed + ": a search takes two phrases at most: it looks for [" +
                  text.substr(0, first) + "] " +
                  (separator == '|' ? "OR" : "AND") + " [" +
                  text.substr(first + 1, second - first - 1) + "]; " +
                  text.substr(second + 1) + " is left out.");
}

}  // namespace jex
