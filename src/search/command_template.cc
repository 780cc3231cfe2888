/*
 * Turns the words of a command and the paths of hits into argument lists. The constructor decides
 * once which words hold a placeholder, and the methods that build or price a command go by those
 * flags. Expansion copies the wanted part of the path into the word without quoting or splitting,
 * so a path with spaces stays within one argument.
 */
#include "search/command_template.h"

#include "platform/command_runner.h"

namespace jex {

namespace {

enum class Part { path, name, parent, path_stem, name_stem };

struct Placeholder {
  std::string_view text;
  Part part;
};

// Longer ones first where one begins another.
constexpr Placeholder kPlaceholders[] = {
    {"{}", Part::path},  {"{//}", Part::parent},   {"{/.}", Part::name_stem},
    {"{/}", Part::name}, {"{.}", Part::path_stem},
};

// The placeholder that begins at |at| of |arg|, or null.
const Placeholder* placeholder_at(std::string_view arg, size_t at) {
  for (const Placeholder& p : kPlaceholders) {
    // compare() stops at the end of |arg|, so a cut-off "{/" is simply unequal.
    if (arg.compare(at, p.text.size(), p.text) == 0) return &p;
  }
  return nullptr;
}

std::string_view last_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  // "/" is its own name; cutting after its slash would leave nothing.
  if (slash == std::string_view::npos || path.size() == 1) return path;
  return path.substr(slash + 1);
}

std::string_view parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The bytes of the extension of |path|'s last name, its '.' included.
size_t extension_size(std::string_view path) {
  const std::string_view name = last_name(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return 0;
  // In "a.tar.gz" the last dot is at 5 of 8 bytes, which gives 3 for ".gz".
  return name.size() - dot;
}

// The result points into |path| or at a literal, so |path| must outlive it.
std::string_view part_of(Part part, std::string_view path) {
  switch (part) {
    case Part::path:
      return path;
    case Part::name:
      return last_name(path);
    case Part::parent:
      return parent_of(path);
    case Part::path_stem:
      return path.substr(0, path.size() - extension_size(path));
    case Part::name_stem: {
      const std::string_view name = last_name(path);
      return name.substr(0, name.size() - extension_size(path));
    }
  }
  return path;
}

}  // namespace

bool has_placeholder(std::string_view arg) {
  // A '{' that starts no placeholder is passed by one byte, so "{{}" is still found at its second
  // brace.
  for (size_t at = arg.find('{'); at != std::string_view::npos;
       at = arg.find('{', at + 1)) {
    if (placeholder_at(arg, at) != nullptr) return true;
  }
  return false;
}

std::string expand_placeholders(std::string_view arg, std::string_view path) {
  std::string out;
  out.reserve(arg.size() + path.size());
  for (size_t at = 0; at < arg.size();) {
    const Placeholder* p = arg[at] == '{' ? placeholder_at(arg, at) : nullptr;
    if (p == nullptr) {
      out.push_back(arg[at++]);
      continue;
    }
    out.append(part_of(p->part, path));
    at += p->text.size();
  }
  return out;
}

// placeholder_[i] belongs to words_[i], so both lists must grow together. With no words at all,
// the added "{}" makes the path itself the first word.
CommandTemplate::CommandTemplate(std::vector<std::string> words)
    : words_(std::move(words)) {
  bool any = false;
  for (const std::string& w : words_) {
    placeholder_.push_back(has_placeholder(w));
    any = any || placeholder_.back();
  }
  if (!any) {
    words_.push_back("{}");
    placeholder_.push_back(true);
  }
}

std::vector<std::string> CommandTemplate::for_hit(
    const std::string& path) const {
  std::vector<std::string> argv;
  argv.reserve(words_.size());
  for (size_t i = 0; i < words_.size(); ++i) {
    argv.push_back(placeholder_[i] ? expand_placeholders(words_[i], path)
                                   : words_[i]);
  }
  return argv;
}

std::vector<std::string> CommandTemplate::for_hits(
    const std::vector<std::string>& paths) const {
  std::vector<std::string> argv;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (!placeholder_[i]) {
      argv.push_back(words_[i]);
      continue;
    }
    for (const std::string& path : paths) {
      argv.push_back(expand_placeholders(words_[i], path));
    }
  }
  return argv;
}

// The closing null is counted here and not in cost_of, so one fixed_cost plus a cost_of for each
// path gives the cost of for_hits.
size_t CommandTemplate::fixed_cost() const {
  size_t cost = sizeof(char*);  // the null that ends the list
  for (size_t i = 0; i < words_.size(); ++i) {
    if (!placeholder_[i]) cost += argument_cost(words_[i]);
  }
  return cost;
}

size_t CommandTemplate::cost_of(const std::string& path) const {
  size_t cost = 0;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (placeholder_[i]) {
      cost += argument_cost(expand_placeholders(words_[i], path));
    }
  }
  return cost;
}

}  // namespace jex
