#include "text/ere_literals.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace jex {
namespace {

// What a node gives: the texts one of which each of its matches is (when
// |exact|) or holds; |ok| false when it gives no such few texts.
struct Texts {
  bool ok = false;
  bool exact = false;
  std::vector<std::string> all;
};

size_t shortest(const std::vector<std::string>& texts) {
  size_t n = SIZE_MAX;
  for (const std::string& t : texts) n = std::min(n, t.size());
  return texts.empty() ? 0 : n;
}

// Better: the shortest text is longer; then fewer texts.
bool better(const Texts& a, const Texts& b) {
  if (!b.ok) return a.ok;
  if (!a.ok) return false;
  const size_t sa = shortest(a.all), sb = shortest(b.all);
  return sa != sb ? sa > sb : a.all.size() < b.all.size();
}

void sort_unique(std::vector<std::string>* texts) {
  std::sort(texts->begin(), texts->end());
  texts->erase(std::unique(texts->begin(), texts->end()), texts->end());
}

// The characters of |set| as one-byte texts: a few ASCII characters, with
// case folding each letter standing for both its cases.
Texts characters(const CharSet& set, bool fold_case) {
  Texts out;
  for (const CharSet::Range& range : set.ranges()) {
    if (range.second >= 0x80 || range.second - range.first >= 8) return out;
    for (char32_t c = range.first; c <= range.second; ++c) {
      if (c == 0 || c == '\n' || c == '\r') return out;
      char byte = static_cast<char>(c);
      if (fold_case && byte >= 'a' && byte <= 'z') {
        // Both cases are members, as folding made them.
        if (!set.contains(c - 32)) return out;
        byte = static_cast<char>(byte - 32);
      }
      out.all.emplace_back(1, byte);
      if (out.all.size() > kMaxEreLiterals) return out;
    }
  }
  sort_unique(&out.all);
  out.ok = !out.all.empty();
  out.exact = out.ok;
  return out;
}

Texts texts_of(const EreTree& tree, int node, bool fold_case);

// Every text of |a| followed by every text of |b|; not ok when there
// would be too many.
Texts product(const Texts& a, const Texts& b) {
  Texts out;
  if (a.all.size() * b.all.size() > kMaxEreLiterals) return out;
  for (const std::string& x : a.all) {
    for (const std::string& y : b.all) out.all.push_back(x + y);
  }
  sort_unique(&out.all);
  out.ok = true;
  out.exact = a.exact && b.exact;
  return out;
}

// The texts of a sequence: runs of parts that are exactly one of a few
// texts are joined; the best run, or the best part that only holds a
// text, is kept. The whole is exact when one run covers every part.
Texts sequence(const EreTree& tree, const std::vector<int>& children,
               bool fold_case) {
  const Texts empty{true, true, {""}};
  Texts best;
  Texts run = empty;
  bool broken = false;
  auto consider = [&best](const Texts& t) {
    if (better(t, best)) best = t;
  };
  for (int child : children) {
    const Texts part = texts_of(tree, child, fold_case);
    if (part.ok && part.exact) {
      Texts joined = product(run, part);
      if (joined.ok) {
        run = std::move(joined);
        continue;
      }
    }
    // The run ends here: what follows it is not known text.
    consider(run);
    broken = true;
    if (part.ok) consider(part);
    run = part.ok && part.exact ? part : empty;
  }
  consider(run);
  best.exact = best.exact && !broken;
  return best;
}

Texts texts_of(const EreTree& tree, int node, bool fold_case) {
  const EreNode& n = tree.nodes[static_cast<size_t>(node)];
  switch (n.kind) {
    case EreNode::kEmpty:
      return Texts{true, true, {""}};
    case EreNode::kAssert:
      // Takes no character, but is no text either.
      return Texts{true, false, {""}};
    case EreNode::kChars:
      return characters(tree.sets[static_cast<size_t>(n.set)], fold_case);
    case EreNode::kConcat:
      return sequence(tree, n.children, fold_case);
    case EreNode::kAlternate: {
      Texts out{true, true, {}};
      for (int child : n.children) {
        const Texts one = texts_of(tree, child, fold_case);
        if (!one.ok) return Texts{};
        out.exact = out.exact && one.exact;
        out.all.insert(out.all.end(), one.all.begin(), one.all.end());
      }
      sort_unique(&out.all);
      if (out.all.size() > kMaxEreLiterals) return Texts{};
      return out;
    }
    case EreNode::kRepeat: {
      if (n.min == 0) return Texts{true, n.max == 0, {""}};
      Texts one = texts_of(tree, n.children[0], fold_case);
      one.exact = one.exact && n.min == 1 && n.max == 1;
      return one;
    }
  }
  return Texts{};
}

}  // namespace

EreLiteralSet ere_literal_set(const EreTree& tree, bool fold_case) {
  EreLiteralSet set;
  if (tree.root < 0) return set;
  Texts texts = texts_of(tree, tree.root, fold_case);
  if (!texts.ok || shortest(texts.all) < 2) return set;
  set.texts = std::move(texts.all);
  set.exact = texts.exact;
  return set;
}

}  // namespace jex
