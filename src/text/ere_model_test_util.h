#ifndef JEX_TEXT_ERE_MODEL_TEST_UTIL_H_
#define JEX_TEXT_ERE_MODEL_TEST_UTIL_H_

// A slow, plain reading of a parsed extended expression, that the
// automaton is checked against: where each node can end from each place
// of the line, worked out from the nodes' definitions alone.

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ere_charset.h"
#include "text/ere_parse.h"

namespace jex {

class EreModel {
 public:
  EreModel(const EreTree& tree, std::string_view line) : tree_(tree) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    for (size_t i = 0; i < line.size();) {
      char32_t c;
      offsets_.push_back(static_cast<int>(i));
      i += read_character(p + i, p + line.size(), &c);
      chars_.push_back(c);
    }
    offsets_.push_back(static_cast<int>(line.size()));
  }

  // The byte offsets where a match that starts at byte |start| can end.
  std::set<int> ends_at(int start) {
    std::set<int> out;
    const auto it = std::find(offsets_.begin(), offsets_.end(), start);
    if (it == offsets_.end()) return out;
    for (size_t k :
         ends(tree_.root, static_cast<size_t>(it - offsets_.begin())))
      out.insert(offsets_[k]);
    return out;
  }
  int leftmost_start() {
    for (int at : offsets_) {
      if (!ends_at(at).empty()) return at;
    }
    return -1;
  }
  int longest_end(int start) {
    const std::set<int> e = ends_at(start);
    return e.empty() ? -1 : *e.rbegin();
  }

 private:
  using Ends = std::set<size_t>;

  bool word(size_t k) const {
    return k < chars_.size() && word_characters().contains(chars_[k]);
  }
  bool holds(EreAssertion a, size_t k) const {
    const bool before = k > 0 && word(k - 1);
    const bool after = word(k);
    switch (a) {
      case EreAssertion::kLineStart:
        return k == 0;
      case EreAssertion::kLineEnd:
        return k == chars_.size();
      case EreAssertion::kWordBoundary:
        return before != after;
      case EreAssertion::kNotWordBoundary:
        return before == after;
      case EreAssertion::kWordStart:
        return !before && after;
      case EreAssertion::kWordEnd:
        return before && !after;
      case EreAssertion::kNoWordBefore:
        return !before;
      case EreAssertion::kNoWordAfter:
        return !after;
    }
    return false;
  }

  Ends ends_of_set(int node, const Ends& from) {
    Ends out;
    for (size_t k : from) {
      const Ends e = ends(node, k);
      out.insert(e.begin(), e.end());
    }
    return out;
  }

  const Ends& ends(int node, size_t k) {
    const auto key = std::make_pair(node, k);
    const auto known = memo_.find(key);
    if (known != memo_.end()) return known->second;
    const EreNode& n = tree_.nodes[static_cast<size_t>(node)];
    Ends out;
    switch (n.kind) {
      case EreNode::kEmpty:
        out.insert(k);
        break;
      case EreNode::kChars:
        if (k < chars_.size() &&
            tree_.sets[static_cast<size_t>(n.set)].contains(chars_[k])) {
          out.insert(k + 1);
        }
        break;
      case EreNode::kAssert:
        if (holds(n.assertion, k)) out.insert(k);
        break;
      case EreNode::kConcat:
        out.insert(k);
        for (int child : n.children) out = ends_of_set(child, out);
        break;
      case EreNode::kAlternate:
        for (int child : n.children) {
          const Ends e = ends(child, k);
          out.insert(e.begin(), e.end());
        }
        break;
      case EreNode::kRepeat: {
        // After |min| rounds, further rounds add places until none is new.
        Ends at = {k};
        if (n.min == 0) out.insert(k);
        for (int round = 1; n.max < 0 || round <= n.max; ++round) {
          at = ends_of_set(n.children[0], at);
          if (round < n.min) continue;
          const size_t before = out.size();
          out.insert(at.begin(), at.end());
          if (round > n.min && out.size() == before) break;
          if (at.empty()) break;
        }
        break;
      }
    }
    return memo_[key] = std::move(out);
  }

  const EreTree& tree_;
  std::vector<char32_t> chars_;
  std::vector<int> offsets_;
  std::map<std::pair<int, size_t>, Ends> memo_;
};

// Where grep -w takes its first match in |line|: |words| is the tree of
// the whole words, |bare| that of the patterns alone. At each start, a
// whole word that takes text, or else one of no text when no match of the
// patterns that takes text starts there; -1 when there is none.
inline int grep_word_start(const EreTree& words, const EreTree& bare,
                           std::string_view line) {
  EreModel whole(words, line);
  EreModel plain(bare, line);
  for (int at = 0; at <= static_cast<int>(line.size()); ++at) {
    const std::set<int> ends = whole.ends_at(at);
    if (ends.empty()) continue;
    if (*ends.rbegin() > at) return at;
    const std::set<int> any = plain.ends_at(at);
    if (any.empty() || *any.rbegin() == at) return at;
  }
  return -1;
}

}  // namespace jex

#endif  // JEX_TEXT_ERE_MODEL_TEST_UTIL_H_
