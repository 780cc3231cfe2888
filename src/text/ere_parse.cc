/*
 * Reads extended expressions by recursive descent and stores them as nodes of one tree. An
 * alternation reads concatenations, a concatenation reads atoms and the repetitions after them,
 * and a '(' atom reads an alternation again, all moving one byte position forward. Nodes name
 * their children by index, so children are stored before their parent. A failure writes its reason
 * and returns false up through the callers. For a list, one parser for each pattern appends to the
 * same tree, and several roots are joined under an alternation.
 */
#include "text/ere_parse.h"

#include <algorithm>
#include <utility>

namespace jex {

namespace {

// Bounds both the recursion of the parser into groups and the depth of the tree. The two differ:
// "((a))" is a single node, while "a**" is three nodes deep without a group.
constexpr int kMaxNesting = 1000;
const char kUnmatchedBracket[] = "Unmatched [, [^, [:, [., or [=";
const char kTooBig[] = "Regular expression too big";

class Parser {
 public:
  // The tree may already hold nodes of earlier patterns. They get filler depths so that depths_
  // and the nodes stay in step by index; no node made here has one of them as a child.
  Parser(std::string_view pattern, bool fold_case, EreTree* tree,
         std::string* err)
      : p_(pattern),
        fold_(fold_case),
        tree_(tree),
        err_(err),
        depths_(tree->nodes.size(), 1) {}

  bool run() {
    int root;
    if (!alternation(0, &root)) return false;
    if (too_deep_) return fail(kTooBig);
    tree_->root = root;
    return true;
  }

 private:
  bool fail(const char* reason) {
    *err_ = reason;
    return false;
  }
  bool at_end() const { return pos_ >= p_.size(); }
  char peek(size_t ahead = 0) const {
    return pos_ + ahead < p_.size() ? p_[pos_ + ahead] : '\0';
  }

  // Nodes nest no deeper than kMaxNesting, so that what reads the tree
  // may recurse.
  int add_node(EreNode node) {
    // A leaf has depth 1 and a parent one more than its deepest child: an 'a' with 999 stars
    // reaches 1000 and passes, one more star does not. Callers need an index back, so the excess
    // is flagged here and run() turns it into a failure.
    int depth = 1;
    for (int child : node.children) {
      depth = std::max(depth, depths_[static_cast<size_t>(child)] + 1);
    }
    if (depth > kMaxNesting) too_deep_ = true;
    depths_.push_back(depth);
    tree_->nodes.push_back(std::move(node));
    return static_cast<int>(tree_->nodes.size()) - 1;
  }
  int add_set(CharSet set, bool fold) {
    if (fold) set = set.with_case_variants();
    tree_->sets.push_back(std::move(set));
    EreNode node;
    node.kind = EreNode::kChars;
    node.set = static_cast<int>(tree_->sets.size()) - 1;
    return add_node(std::move(node));
  }
  int add_assertion(EreAssertion a) {
    EreNode node;
    node.kind = EreNode::kAssert;
    node.assertion = a;
    return add_node(std::move(node));
  }

  // The UTF-8 character at the position (a stray byte alone), taken.
  char32_t take_character() {
    const auto* at = reinterpret_cast<const unsigned char*>(p_.data()) + pos_;
    const auto* end =
        reinterpret_cast<const unsigned char*>(p_.data()) + p_.size();
    char32_t c;
    pos_ += read_character(at, end, &c);
    return c;
  }

  bool alternation(int depth, int* out) {
    // Guards the parser's own recursion. The depths of nodes come too late for that, as they are
    // known only once the groups have closed.
    if (depth > kMaxNesting) return fail(kTooBig);
    EreNode alt;
    alt.kind = EreNode::kAlternate;
    for (;;) {
      int branch;
      if (!concatenation(depth, &branch)) return false;
      alt.children.push_back(branch);
      if (peek() != '|' || at_end()) break;
      ++pos_;
    }
    *out =
        alt.children.size() == 1 ? alt.children[0] : add_node(std::move(alt));
    return true;
  }

  bool concatenation(int depth, int* out) {
    EreNode cat;
    cat.kind = EreNode::kConcat;
    // Whether the last item can be repeated: a repetition with nothing
    // before it (or after an anchor) repeats nothing.
    bool repeatable = false;
    while (!at_end()) {
      const char c = peek();
      if (c == '|' || (c == ')' && depth > 0)) break;
      if (c == '*' || c == '+' || c == '?' || (c == '{' && is_bound())) {
        int min, max;
        // Read even when there is nothing to repeat, so that "^{5,2}" is still refused for its
        // bound and "^*a" steps over the star.
        if (!take_repetition(&min, &max)) return false;
        if (!repeatable) continue;
        EreNode rep;
        rep.kind = EreNode::kRepeat;
        rep.min = min;
        rep.max = max;
        // The repetition replaces the last item alone: in "ab*" the children a, b become a,
        // repeat(b). The new node can itself be repeated, as in "a*{2}".
        rep.children.push_back(cat.children.back());
        cat.children.back() = add_node(std::move(rep));
        continue;
      }
      int item;
      bool can_repeat = true;
      if (!atom(depth, &item, &can_repeat)) return false;
      cat.children.push_back(item);
      repeatable = can_repeat;
    }
    if (cat.children.empty()) {
      *out = add_node(EreNode{});
    } else if (cat.children.size() == 1) {
      *out = cat.children[0];
    } else {
      *out = add_node(std::move(cat));
    }
    return true;
  }

  // Whether a brace at the position starts a bound: {n}, {n,}, {,m},
  // {n,m}.
  bool is_bound() const {
    // Looks ahead without moving. "{,}" passes too and is read as zero or more, while "{x}" and
    // "{1,2,3}" are left as plain characters.
    size_t i = pos_ + 1;
    bool digits = false, comma = false;
    for (; i < p_.size(); ++i) {
      const char c = p_[i];
      if (c >= '0' && c <= '9') {
        digits = true;
      } else if (c == ',' && !comma) {
        comma = true;
      } else {
        break;
      }
    }
    return i < p_.size() && p_[i] == '}' && (digits || comma);
  }

  int take_number(bool* given) {
    long n = 0;
    *given = false;
    while (peek() >= '0' && peek() <= '9') {
      *given = true;
      // Digits past the limit are stepped over but no longer added, so |n| stays below 327680 and
      // cannot overflow: "40000" comes back as 32768, which the caller refuses.
      if (n <= kMaxRepeat) n = n * 10 + (peek() - '0');
      ++pos_;
    }
    return n > kMaxRepeat ? kMaxRepeat + 1 : static_cast<int>(n);
  }

  bool take_repetition(int* min, int* max) {
    const char c = p_[pos_++];
    if (c != '{') {
      *min = c == '+' ? 1 : 0;
      *max = c == '?' ? 1 : -1;
      return true;
    }
    // "{3}" gives 3 and 3, "{3,}" gives 3 and -1, "{,3}" gives 0 and 3. is_bound() has checked the
    // form, so the byte after the numbers is the '}'.
    bool given;
    *min = take_number(&given);
    *max = *min;
    if (peek() == ',') {
      ++pos_;
      *max = take_number(&given);
      if (!given) *max = -1;
    }
    ++pos_;  // the '}'
    if (*min > kMaxRepeat || *max > kMaxRepeat) return fail(kTooBig);
    if (*max >= 0 && *max < *min) return fail("Invalid content of \\{\\}");
    return true;
  }

  bool atom(int depth, int* out, bool* repeatable) {
    const char c = peek();
    switch (c) {
      case '(': {
        ++pos_;
        // |repeatable| stays true whatever the group holds, so "(^)*" repeats the anchor where
        // "^*" drops the star.
        if (!alternation(depth + 1, out)) return false;
        if (peek() != ')' || at_end()) return fail("Unmatched ( or \\(");
        ++pos_;
        return true;
      }
      case '[':
        ++pos_;
        return bracket(out);
      case '.': {
        ++pos_;
        CharSet all;
        all.add(0, kLastCharacter);
        *out = add_set(std::move(all), false);
        return true;
      }
      case '^':
      case '$':
        ++pos_;
        *out = add_assertion(c == '^' ? EreAssertion::kLineStart
                                      : EreAssertion::kLineEnd);
        *repeatable = false;
        return true;
      case '\\':
        return escape(out, repeatable);
      default: {
        CharSet one;
        one.add(take_character());
        *out = add_set(std::move(one), fold_);
        return true;
      }
    }
  }

  bool escape(int* out, bool* repeatable) {
    ++pos_;
    if (at_end()) return fail("Trailing backslash");
    const char c = peek();
    if (c >= '1' && c <= '9') {
      return fail("back-references (\\1 to \\9) are not supported");
    }
    CharSet set;
    switch (c) {
      case 'w':
      case 'W':
        set = word_characters();
        break;
      case 's':
      case 'S':
        named_class("space", &set);
        break;
      case 'b':
      case 'B':
      case '<':
      case '>':
      case '`':
      case '\'': {
        ++pos_;
        static constexpr std::pair<char, EreAssertion> kAssertions[] = {
            {'b', EreAssertion::kWordBoundary},
            {'B', EreAssertion::kNotWordBoundary},
            {'<', EreAssertion::kWordStart},
            {'>', EreAssertion::kWordEnd},
            {'`', EreAssertion::kLineStart},
            {'\'', EreAssertion::kLineEnd}};
        for (const auto& [name, assertion] : kAssertions) {
          if (name == c) *out = add_assertion(assertion);
        }
        *repeatable = false;
        return true;
      }
      default:
        set.add(take_character());
        *out = add_set(std::move(set), fold_);
        return true;
    }
    // The cases that come here have only peeked at their letter; the default case took its whole
    // character and returned.
    ++pos_;
    if (c == 'W' || c == 'S') set = set.complement();
    *out = add_set(std::move(set), false);
    return true;
  }

  // A "[x" item of a bracket expression, x one of ":.=", from the '['
  // on: the text up to its "x]" in |name|.
  bool bracket_item(std::string_view* name) {
    const char kind = p_[pos_ + 1];
    // The search starts after the two opening bytes, so the ':' of "[:]" cannot both open and
    // close the item. In "[.].]" the name is "]".
    const size_t close = p_.find(std::string{kind, ']'}, pos_ + 2);
    if (close == std::string_view::npos) return fail(kUnmatchedBracket);
    *name = p_.substr(pos_ + 2, close - pos_ - 2);
    pos_ = close + 2;
    return true;
  }

  // The one character of a [.c.] or [=c=] item, from its '['.
  bool collating_character(char32_t* c) {
    std::string_view name;
    if (!bracket_item(&name)) return false;
    const auto* at = reinterpret_cast<const unsigned char*>(name.data());
    // One character must use up the whole name, so "[.ch.]" is refused, and "[=e=]" gives e alone.
    if (name.empty() ||
        read_character(at, at + name.size(), c) != name.size()) {
      return fail("Invalid collation character");
    }
    return true;
  }

  bool is_item_start(size_t at) const {
    return at + 1 < p_.size() && p_[at] == '[' &&
           (p_[at + 1] == ':' || p_[at + 1] == '.' || p_[at + 1] == '=');
  }

  // A bracket expression, from after its '['.
  bool bracket(int* out) {
    const size_t start = pos_;
    bool negate = false;
    if (peek() == '^' && !at_end()) {
      negate = true;
      ++pos_;
    }
    CharSet set;
    for (bool first = true;; first = false) {
      if (at_end()) return fail(kUnmatchedBracket);
      // A ']' in first place is a member: "[]a]" holds ']' and 'a', and "[^]a]" excludes the two.
      if (peek() == ']' && !first) {
        ++pos_;
        break;
      }
      char32_t low;
      if (is_item_start(pos_) && p_[pos_ + 1] == ':') {
        std::string_view name;
        if (!bracket_item(&name)) return false;
        CharSet members;
        if (!named_class(name, &members)) {
          return fail("Invalid character class name");
        }
        set.add(members);
        // A class cannot start a range, so "[[:digit:]-z]" is refused. In "[[:digit:]-]" the '-'
        // comes last and the next round takes it as a character.
        if (peek() == '-' && peek(1) != ']' && pos_ + 1 < p_.size()) {
          return fail("Invalid range end");
        }
        continue;
      }
      if (is_item_start(pos_)) {
        if (!collating_character(&low)) return false;
      } else {
        low = take_character();
      }
      // A '-' right before the ']' makes no range: "[a-]" holds 'a' and '-'. If the pattern ends
      // after the '-', the next rounds reach the end and report the open bracket.
      if (peek() != '-' || pos_ + 1 >= p_.size() || peek(1) == ']') {
        set.add(low);
        continue;
      }
      ++pos_;  // the '-'
      char32_t high;
      if (is_item_start(pos_)) {
        if (p_[pos_ + 1] == ':') return fail("Invalid range end");
        if (!collating_character(&high)) return false;
      } else {
        high = take_character();
      }
      if (high < low) return fail("Invalid range end");
      set.add(low, high);
    }
    // "[:alpha:]" alone is a bracket expression of its letters, and
    // surely meant as a class.
    const std::string_view inside = p_.substr(start, pos_ - 1 - start);
    // The size test lets "[:]" through as a set of one colon. "[^:alpha:]" passes as well, since
    // its text starts with '^'.
    if (inside.size() >= 2 && inside.front() == ':' && inside.back() == ':') {
      return fail("character class syntax is [[:space:]], not [:space:]");
    }
    // Folding must come before negation. For "[^a]" the set becomes a and A and the complement
    // leaves out both; folded afterwards, the A in the complement would bring a back in.
    if (fold_) set = set.with_case_variants();
    if (negate) set = set.complement();
    *out = add_set(std::move(set), false);
    return true;
  }

  std::string_view p_;
  size_t pos_ = 0;
  bool fold_;
  EreTree* tree_;
  std::string* err_;
  std::vector<int> depths_;
  bool too_deep_ = false;
};

}  // namespace

bool parse_ere(std::string_view pattern, bool fold_case, EreTree* tree,
               std::string* err) {
  *tree = EreTree{};
  Parser parser(pattern, fold_case, tree, err);
  return parser.run();
}

namespace {

// Adds without the depth count of Parser; the callers put at most two levels on top of a parsed
// root.
int add_tree_node(EreTree* tree, EreNode node) {
  tree->nodes.push_back(std::move(node));
  return static_cast<int>(tree->nodes.size()) - 1;
}

int add_tree_assertion(EreTree* tree, EreAssertion a) {
  EreNode node;
  node.kind = EreNode::kAssert;
  node.assertion = a;
  return add_tree_node(tree, std::move(node));
}

// |root| where it stands as a whole word.
int as_whole_word(EreTree* tree, int root) {
  // The pattern's root becomes the middle child and its nodes stay as they are. No set is added,
  // so the sets are numbered alike with and without whole words.
  EreNode cat;
  cat.kind = EreNode::kConcat;
  cat.children = {add_tree_assertion(tree, EreAssertion::kNoWordBefore), root,
                  add_tree_assertion(tree, EreAssertion::kNoWordAfter)};
  return add_tree_node(tree, std::move(cat));
}

}  // namespace

bool parse_ere_list(const std::vector<std::string>& patterns, bool fold_case,
                    bool whole_words, EreTree* tree, std::string* err,
                    size_t* failed) {
  *tree = EreTree{};
  EreNode alt;
  alt.kind = EreNode::kAlternate;
  for (size_t i = 0; i < patterns.size(); ++i) {
    // Each run overwrites the tree's root, so it is picked up below before the next pattern is
    // read.
    Parser parser(patterns[i], fold_case, tree, err);
    if (!parser.run()) {
      *failed = i;
      return false;
    }
    alt.children.push_back(whole_words ? as_whole_word(tree, tree->root)
                                       : tree->root);
  }
  if (alt.children.empty()) {
    // Nothing to match: a set without members.
    tree->sets.emplace_back();
    // A kEmpty node would not do, as it matches at any place.
    EreNode none;
    none.kind = EreNode::kChars;
    none.set = static_cast<int>(tree->sets.size()) - 1;
    alt.children.push_back(add_tree_node(tree, std::move(none)));
  }
  tree->root = alt.children.size() == 1 ? alt.children[0]
                                        : add_tree_node(tree, std::move(alt));
  return true;
}

}  // namespace jex
