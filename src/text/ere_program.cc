/*
 * Compiles extended expressions into an EreProgram. The parsed tree is emitted as two automata,
 * one reading forwards and one backwards, each built from its match instruction towards its start.
 * Then the characters are sorted into classes, and the tree is searched for text that its matches
 * must hold. Instructions name a set by its number in the tree, which is also its row in
 * set_classes, so the two must keep the same numbering. A whole-word list that can match without
 * text gets two further programs.
 */
#include "text/ere_program.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/utf8.h"

namespace jex {

uint32_t EreProgram::class_of(char32_t c) const {
  // A stray byte b is numbered kStrayByteBase + b with b from 0x80 up, so the mask brings it to
  // 0..127: byte 0xE9 reads stray_class[0x69]. Other characters belong to the last interval that
  // starts at or before them, and since bounds begins with 0 there is one.
  if (c < 0x80) return ascii_class[c];
  if (c >= kStrayByteBase) return stray_class[(c - kStrayByteBase) & 0x7F];
  const auto it = std::upper_bound(bounds.begin(), bounds.end(), c);
  return interval_class[static_cast<size_t>(it - bounds.begin()) - 1];
}

namespace {

bool asks_for_words(const EreTree& tree) {
  for (const EreNode& node : tree.nodes) {
    if (node.kind == EreNode::kAssert &&
        node.assertion != EreAssertion::kLineStart &&
        node.assertion != EreAssertion::kLineEnd) {
      return true;
    }
  }
  return false;
}

// Sorts the characters into classes: two characters share a class when
// every set (and the word characters, when |words|) holds both or
// neither.
void make_classes(const EreTree& tree, bool words, EreProgram* program) {
  std::vector<const CharSet*> sets;
  for (const CharSet& set : tree.sets) sets.push_back(&set);
  if (words) sets.push_back(&word_characters());
  std::vector<char32_t> bounds = {0};
  for (const CharSet* set : sets) {
    for (const auto& [first, last] : set->ranges()) {
      // A range cuts at its first member and just after its last, so no set changes within an
      // interval. With the sets [0-9] and [a-z] the bounds are 0, 48, 58, 97 and 123: five
      // intervals, of which the first, third and fifth lie in neither set and share class 0.
      bounds.push_back(first);
      if (last < kLastCharacter) bounds.push_back(last + 1);
    }
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  // Which sets hold each interval of characters.
  const size_t words_per = (sets.size() + 63) / 64;
  // One bit for each set, so intervals with equal rows are alike to the whole expression. With no
  // sets the rows are empty and all characters fall into one class.
  std::vector<std::vector<uint64_t>> held(bounds.size(),
                                          std::vector<uint64_t>(words_per, 0));
  for (size_t k = 0; k < sets.size(); ++k) {
    for (const auto& [first, last] : sets[k]->ranges()) {
      size_t i = static_cast<size_t>(
          std::lower_bound(bounds.begin(), bounds.end(), first) -
          bounds.begin());
      for (; i < bounds.size() && bounds[i] <= last; ++i) {
        held[i][k / 64] |= uint64_t{1} << (k % 64);
      }
    }
  }
  std::map<std::vector<uint64_t>, uint32_t> ids;
  std::vector<uint32_t> interval_class(bounds.size());
  std::vector<const std::vector<uint64_t>*> class_held;
  for (size_t i = 0; i < bounds.size(); ++i) {
    auto [it, added] =
        ids.emplace(held[i], static_cast<uint32_t>(class_held.size()));
    // Keys of a std::map stay in place while others are added, so the pointer remains valid.
    if (added) class_held.push_back(&it->first);
    interval_class[i] = it->second;
  }
  program->classes = static_cast<int>(class_held.size());
  program->set_classes.assign(tree.sets.size(),
                              std::vector<bool>(class_held.size(), false));
  program->class_is_word.assign(class_held.size(), false);
  for (size_t c = 0; c < class_held.size(); ++c) {
    const std::vector<uint64_t>& bits = *class_held[c];
    for (size_t k = 0; k < sets.size(); ++k) {
      const bool in = (bits[k / 64] >> (k % 64)) & 1;
      // The word characters were added after the tree's sets, so the column past those is theirs.
      if (k < tree.sets.size()) {
        program->set_classes[k][c] = in;
      } else {
        program->class_is_word[c] = in;
      }
    }
  }
  if (!words) {
    // Word characters matter nowhere; they are told apart all the same.
    for (size_t i = 0; i < bounds.size(); ++i) {
      const char32_t c = bounds[i];
      if (word_characters().contains(c)) {
        program->class_is_word[interval_class[i]] = true;
      }
    }
  }
  // Looks up as class_of() does, but in the local tables, so it must be used before they are moved
  // away below.
  const auto interval_of = [&](char32_t c) {
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), c);
    return interval_class[static_cast<size_t>(it - bounds.begin()) - 1];
  };
  for (char32_t c = 0; c < 128; ++c) {
    program->ascii_class[c] = interval_of(c);
    program->stray_class[c] = interval_of(kStrayByteBase + 0x80 + c);
  }
  program->bounds = std::move(bounds);
  program->interval_class = std::move(interval_class);
}

// Read from its end, the line has its sides swapped. \b and \B treat both sides alike and stay as
// they are.
EreAssertion mirrored(EreAssertion a) {
  switch (a) {
    case EreAssertion::kLineStart:
      return EreAssertion::kLineEnd;
    case EreAssertion::kLineEnd:
      return EreAssertion::kLineStart;
    case EreAssertion::kWordStart:
      return EreAssertion::kWordEnd;
    case EreAssertion::kWordEnd:
      return EreAssertion::kWordStart;
    case EreAssertion::kNoWordBefore:
      return EreAssertion::kNoWordAfter;
    case EreAssertion::kNoWordAfter:
      return EreAssertion::kNoWordBefore;
    default:
      return a;
  }
}

// Builds the automaton of a tree from its end back to its start; read
// backwards, each concatenation is taken in the other order.
class NfaBuilder {
 public:
  NfaBuilder(const EreTree& tree, bool backwards, EreNfa* nfa)
      : tree_(tree), backwards_(backwards), nfa_(nfa) {}

  bool build() {
    EreInst match;
    match.op = EreInst::kMatch;
    const int32_t end = add(match);
    nfa_->start = emit(tree_.root, end);
    return !too_big_;
  }

 private:
  int32_t add(const EreInst& inst) {
    // The 0 returned at the limit is no usable target; build() then reports failure. The flag also
    // stops emit(), so that nested bounds such as "(a{9999}){9999}" are not copied any further.
    if (nfa_->insts.size() >= kMaxEreInsts) {
      too_big_ = true;
      return 0;
    }
    nfa_->insts.push_back(inst);
    return static_cast<int32_t>(nfa_->insts.size()) - 1;
  }
  int32_t split(int32_t a, int32_t b) {
    EreInst inst;
    inst.op = EreInst::kSplit;
    inst.out = a;
    inst.out1 = b;
    return add(inst);
  }

  // The entry of |node|'s instructions, which go on to |next|.
  int32_t emit(int node, int32_t next) {
    if (too_big_) return next;
    const EreNode& n = tree_.nodes[static_cast<size_t>(node)];
    EreInst inst;
    switch (n.kind) {
      case EreNode::kEmpty:
        return next;
      case EreNode::kChars:
        inst.op = EreInst::kChars;
        inst.set = n.set;
        inst.out = next;
        return add(inst);
      case EreNode::kAssert:
        inst.op = EreInst::kAssert;
        inst.assertion = backwards_ ? mirrored(n.assertion) : n.assertion;
        inst.out = next;
        return add(inst);
      case EreNode::kConcat:
        // Each child needs the entry of the one that follows it. Forwards, "ab" is emitted b
        // first, then a leading to b; backwards, a is emitted first and b leads to it, so the
        // automaton reads "ba".
        if (backwards_) {
          for (int child : n.children) next = emit(child, next);
        } else {
          for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
            next = emit(*it, next);
          }
        }
        return next;
      case EreNode::kAlternate: {
        // The branches all go on to the same |next|. "a|b|c" takes two splits: one between b and
        // c, and one between a and that split.
        int32_t entry = emit(n.children.back(), next);
        for (size_t i = n.children.size() - 1; i-- > 0;) {
          entry = split(emit(n.children[i], next), entry);
        }
        return entry;
      }
      case EreNode::kRepeat:
        return emit_repeat(n, next);
    }
    return next;
  }

  int32_t emit_repeat(const EreNode& n, int32_t next) {
    const int child = n.children[0];
    int32_t entry = next;
    // The body returns to the split, so the split is made first and its way into the body is
    // filled in afterwards. A body that can match without text, as in "(a*)*", makes a ring of
    // splits, so whatever follows the automaton must not enter an instruction twice at one place.
    if (n.max < 0) {
      const int32_t loop = split(-1, next);
      const int32_t body = emit(child, loop);
      // At the limit |loop| may be 0, which is the match instruction and must not be patched.
      if (too_big_) return next;
      nfa_->insts[static_cast<size_t>(loop)].out = body;
      entry = loop;
    } else {
      // The optional copies are built from the last to the first, each with a way out to |next|.
      // "a{2,4}" becomes two required copies and then two optional ones: four character
      // instructions and two splits. "a{0}" adds nothing and is just |next|.
      for (int k = n.min; k < n.max && !too_big_; ++k) {
        entry = split(emit(child, entry), next);
      }
    }
    for (int k = 0; k < n.min && !too_big_; ++k) entry = emit(child, entry);
    return entry;
  }

  const EreTree& tree_;
  bool backwards_;
  EreNfa* nfa_;
  bool too_big_ = false;
};

}  // namespace

namespace {

bool compile_tree(const EreTree& tree, bool fold_case,
                  std::shared_ptr<EreProgram>* program, std::string* err) {
  auto made = std::make_shared<EreProgram>();
  made->fold_case = fold_case;
  if (!NfaBuilder(tree, false, &made->forward).build() ||
      !NfaBuilder(tree, true, &made->reverse).build()) {
    *err = "Regular expression too big";
    return false;
  }
  make_classes(tree, asks_for_words(tree), made.get());
  made->required = ere_required_text(tree, fold_case);
  made->literals = ere_literal_set(tree, fold_case);
  *program = std::move(made);
  return true;
}

// Whether |node| matches on an empty line. Every place between two
// characters that are no word characters passes fewer of the assertions,
// so a node that matches no text there matches on the empty line too.
bool matches_empty_line(const EreTree& tree, int node) {
  const EreNode& n = tree.nodes[static_cast<size_t>(node)];
  switch (n.kind) {
    case EreNode::kEmpty:
      return true;
    case EreNode::kChars:
      return false;
    case EreNode::kAssert:
      // An empty line has no word character on either side, so the three assertions that need one
      // fail and the others hold.
      return n.assertion != EreAssertion::kWordBoundary &&
             n.assertion != EreAssertion::kWordStart &&
             n.assertion != EreAssertion::kWordEnd;
    case EreNode::kConcat:
      for (int child : n.children) {
        if (!matches_empty_line(tree, child)) return false;
      }
      return true;
    case EreNode::kAlternate:
      for (int child : n.children) {
        if (matches_empty_line(tree, child)) return true;
      }
      return false;
    case EreNode::kRepeat:
      return n.min == 0 || matches_empty_line(tree, n.children[0]);
  }
  return false;
}

// The automaton of the matches of |nfa| that take text: two copies of
// it, the second reached by taking a character, and only its end a match.
EreNfa with_text(const EreNfa& nfa) {
  // Instruction i is copied to i + n. For "a*", with 0 the match, 1 the split and 2 the character,
  // the start at 1 can reach 0 at once, which is now a dead end; taking an a leads from 2 to 4,
  // and from there to 3, the match that counts.
  const auto n = static_cast<int32_t>(nfa.insts.size());
  EreNfa out;
  out.start = nfa.start;
  out.insts.resize(2 * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    EreInst first = nfa.insts[static_cast<size_t>(i)];
    EreInst second = first;
    if (second.out >= 0) second.out += n;
    if (second.op == EreInst::kSplit) second.out1 += n;
    if (first.op == EreInst::kChars) first.out += n;
    if (first.op == EreInst::kMatch) {
      // No text taken yet: a split to itself, which leads nowhere.
      first.op = EreInst::kSplit;
      first.out = first.out1 = i;
    }
    out.insts[static_cast<size_t>(i)] = first;
    out.insts[static_cast<size_t>(i + n)] = second;
  }
  return out;
}

// |program| with the automata of |forward| and |reverse| made to take
// text.
std::shared_ptr<const EreProgram> taking_text(const EreProgram& program,
                                              const EreNfa& forward,
                                              const EreNfa& reverse) {
  // The copy keeps the classes of |program|, so the automata handed in must number their sets as
  // it does.
  auto made = std::make_shared<EreProgram>(program);
  made->forward = with_text(forward);
  made->reverse = with_text(reverse);
  return made;
}

}  // namespace

bool compile_ere(std::string_view pattern, bool fold_case,
                 std::shared_ptr<const EreProgram>* program, std::string* err) {
  EreTree tree;
  std::shared_ptr<EreProgram> made;
  if (!parse_ere(pattern, fold_case, &tree, err) ||
      !compile_tree(tree, fold_case, &made, err)) {
    return false;
  }
  *program = std::move(made);
  return true;
}

bool compile_ere_list(const std::vector<std::string>& patterns, bool fold_case,
                      bool whole_words,
                      std::shared_ptr<const EreProgram>* program,
                      std::string* err, size_t* failed) {
  EreTree tree;
  if (!parse_ere_list(patterns, fold_case, whole_words, &tree, err, failed)) {
    return false;
  }
  *failed = patterns.size();
  std::shared_ptr<EreProgram> made;
  if (!compile_tree(tree, fold_case, &made, err)) return false;
  // At one start a whole word with text goes before one without, and the latter counts only where
  // no bare pattern takes text (see grep_word_start). The two programs made here answer these two
  // questions. "x*" needs them; "foo" cannot match without text and does not.
  if (whole_words && matches_empty_line(tree, tree.root)) {
    // The bare patterns have the same sets, so the same classes.
    EreTree bare;
    // The result is not looked at: the same patterns have just been parsed with success, and
    // |whole_words| has no part in whether they parse.
    parse_ere_list(patterns, fold_case, false, &bare, err, failed);
    EreNfa forward, reverse;
    if (!NfaBuilder(bare, false, &forward).build() ||
        !NfaBuilder(bare, true, &reverse).build()) {
      *err = "Regular expression too big";
      return false;
    }
    made->words_with_text = taking_text(*made, made->forward, made->reverse);
    made->patterns_with_text = taking_text(*made, forward, reverse);
  }
  *program = std::move(made);
  return true;
}

namespace {

constexpr size_t kMaxLiteral = 255;

// What every match of a node holds as text.
struct Literal {
  bool whole = false;  // every match is |text|
  std::string text;
  std::string prefix;  // every match starts with it
  std::string suffix;  // every match ends with it
  std::string best;    // every match holds it
};

std::string cut(std::string s) {
  if (s.size() > kMaxLiteral) {
    // |n| is the first byte dropped. While it continues a character the cut moves back, so a
    // two-byte character at 254 is dropped as a whole.
    size_t n = kMaxLiteral;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  return s;
}

void keep_longest(std::string* best, const std::string& candidate) {
  if (candidate.size() > best->size()) *best = candidate;
}

// The one character a set stands for, when it stands for one: itself, or
// without case the case variants of one character.
bool set_character(const CharSet& set, bool fold_case, std::string* text) {
  if (set.empty()) return false;
  // The variants of the first member must give back the very same set. With folding, {A, a} gives
  // "A", the lowest-numbered variant; without it, that set stands for two characters and fails.
  // Stray bytes are refused, as they have no code point to encode.
  const char32_t c = set.ranges()[0].first;
  if (c == 0 || c >= kStrayByteBase) return false;
  CharSet one;
  one.add(c);
  if (fold_case) one = one.with_case_variants();
  if (!(one == set)) return false;
  char bytes[4];
  text->assign(bytes, encode_code_point(c, bytes));
  return true;
}

// The common start (or end, |from_end|) of two texts, whole characters.
std::string common(const std::string& a, const std::string& b, bool from_end) {
  size_t n = 0;
  const size_t most = std::min(a.size(), b.size());
  if (!from_end) {
    while (n < most && a[n] == b[n]) ++n;
    // The bytes may part inside a character: é (C3 A9) and è (C3 A8) share C3, but a[1] continues
    // a character, so |n| goes back to 0.
    while (n > 0 && n < a.size() &&
           (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) {
      --n;
    }
    return a.substr(0, n);
  }
  while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  // From the end, it is the first byte kept that must not continue a character.
  while (n > 0 && (static_cast<unsigned char>(a[a.size() - n]) & 0xC0) == 0x80)
    --n;
  return a.substr(a.size() - n);
}

Literal literal_of(const EreTree& tree, int node, bool fold_case);

Literal concat_literal(const Literal& a, const Literal& b) {
  Literal out;
  out.whole = a.whole && b.whole;
  if (out.whole) out.text = cut(a.text + b.text);
  // The prefix reaches into |b| only when |a| is known in full: "ab.*cd" keeps the prefix "ab".
  out.prefix = a.whole ? cut(a.text + b.prefix) : a.prefix;
  out.suffix = b.whole ? cut(a.suffix + b.text) : b.suffix;
  out.best = a.best;
  keep_longest(&out.best, b.best);
  // The longest text may lie across the join: in "x+yz" the x+ is not whole, yet its last x joins
  // the y and then the z, so "xyz" is required.
  keep_longest(&out.best, cut(a.suffix + b.prefix));
  keep_longest(&out.best, out.prefix);
  keep_longest(&out.best, out.suffix);
  if (out.whole) keep_longest(&out.best, out.text);
  return out;
}

Literal literal_of(const EreTree& tree, int node, bool fold_case) {
  const EreNode& n = tree.nodes[static_cast<size_t>(node)];
  Literal out;
  switch (n.kind) {
    case EreNode::kEmpty:
    case EreNode::kAssert:
      // These take no character and so do not interrupt the text around them: "foo\bbar" still
      // gives "foobar".
      out.whole = true;
      return out;
    case EreNode::kChars: {
      std::string c;
      if (!set_character(tree.sets[static_cast<size_t>(n.set)], fold_case,
                         &c)) {
        return out;
      }
      out.whole = true;
      out.text = out.prefix = out.suffix = out.best = c;
      return out;
    }
    case EreNode::kConcat: {
      out.whole = true;
      for (int child : n.children) {
        out = concat_literal(out, literal_of(tree, child, fold_case));
      }
      return out;
    }
    case EreNode::kAlternate: {
      out = literal_of(tree, n.children[0], fold_case);
      for (size_t i = 1; i < n.children.size(); ++i) {
        const Literal other = literal_of(tree, n.children[i], fold_case);
        out.whole = out.whole && other.whole && out.text == other.text;
        out.prefix = common(out.prefix, other.prefix, false);
        out.suffix = common(out.suffix, other.suffix, true);
      }
      // A branch's own best text is dropped, as another branch may lack it. "abcx|abdx" is left
      // with the prefix "ab" and the suffix "x", and keeps "ab".
      out.best = out.whole ? out.text : "";
      keep_longest(&out.best, out.prefix);
      keep_longest(&out.best, out.suffix);
      return out;
    }
    case EreNode::kRepeat: {
      if (n.max == 0) {
        out.whole = true;
        return out;
      }
      if (n.min == 0) return out;
      const Literal child = literal_of(tree, n.children[0], fold_case);
      out = child;
      for (int k = 1; k < n.min && out.text.size() < kMaxLiteral; ++k) {
        out = concat_literal(out, child);
      }
      // "(ab){2,5}" keeps "abab" as its prefix and best text, and its suffix goes back to that of
      // one round, "ab".
      if (n.max != n.min) {
        // More of the child may follow: only the start is known whole.
        out.whole = false;
        out.suffix = child.suffix;
      }
      return out;
    }
  }
  return out;
}

}  // namespace

std::string ere_required_text(const EreTree& tree, bool fold_case) {
  if (tree.root < 0) return "";
  return literal_of(tree, tree.root, fold_case).best;
}

}  // namespace jex
