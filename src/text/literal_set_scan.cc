#include "text/literal_set_scan.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "text/phrases.h"

namespace jex {
namespace {

unsigned char lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

void LiteralSetScan::reset(const std::vector<std::string>& texts, bool nocase) {
  texts_ = texts;
  nocase_ = nocase;
  probe_.assign(texts.size(), 0);
  memset(probing_, 0, sizeof probing_);
  wanted_.clear();
  longest_ = 0;
  for (size_t i = 0; i < texts_.size(); ++i) {
    longest_ = std::max(longest_, texts_[i].size());
    const auto* t = reinterpret_cast<const unsigned char*>(texts_[i].data());
    size_t k = 0;
    for (size_t j = 1; j < texts_[i].size(); ++j) {
      if (byte_rarity(t[j], nocase) > byte_rarity(t[k], nocase)) k = j;
    }
    probe_[i] = k;
    unsigned char forms[2] = {t[k], t[k]};
    if (nocase) {
      forms[0] = lower(t[k]);
      forms[1] = forms[0] >= 'a' && forms[0] <= 'z'
                     ? static_cast<unsigned char>(forms[0] - 32)
                     : forms[0];
    }
    for (unsigned char b : forms) {
      if (probing_[b] == 0) wanted_.push_back(b);
      probing_[b] |= static_cast<uint16_t>(1u << i);
    }
  }
}

bool LiteralSetScan::occurs(size_t i, const unsigned char* data, size_t length,
                            size_t start) const {
  const std::string& t = texts_[i];
  if (start + t.size() > length) return false;
  const auto* want = reinterpret_cast<const unsigned char*>(t.data());
  if (!nocase_) return memcmp(data + start, want, t.size()) == 0;
  for (size_t j = 0; j < t.size(); ++j) {
    if (lower(data[start + j]) != lower(want[j])) return false;
  }
  return true;
}

size_t LiteralSetScan::check(const unsigned char* data, size_t length,
                             size_t at) const {
  size_t found = SIZE_MAX;
  for (unsigned bits = probing_[data[at]]; bits != 0; bits &= bits - 1) {
    const size_t i = static_cast<size_t>(__builtin_ctz(bits));
    if (at < probe_[i]) continue;
    const size_t start = at - probe_[i];
    if (start < found && occurs(i, data, length, start)) found = start;
  }
  return found;
}

size_t LiteralSetScan::find(const char* text, size_t length) const {
  const auto* data = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  const size_t count = wanted_.size();
  __m128i wanted[32];
  for (size_t w = 0; w < count; ++w) {
    wanted[w] = _mm_set1_epi8(static_cast<char>(wanted_[w]));
  }
  // An occurrence found by its probe byte starts no later than any other
  // whose probe byte comes after it, so none can end before it starts.
  for (; at + 16 <= length; at += 16) {
    const __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
    for (size_t w = 1; w < count; ++w) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[w]));
    }
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
         mask != 0; mask &= mask - 1) {
      const size_t found = check(data, length, at + __builtin_ctz(mask));
      if (found != SIZE_MAX) return found;
    }
  }
  for (; at < length; ++at) {
    if (probing_[data[at]] == 0) continue;
    const size_t found = check(data, length, at);
    if (found != SIZE_MAX) return found;
  }
  return length;
}

size_t LiteralSetScan::leftmost(const char* text, size_t length) const {
  const size_t found = find(text, length);
  if (found == length) return length;
  // No occurrence ends before the one found starts: an earlier one
  // overlaps it, so starts at most longest_ - 1 bytes before it.
  const auto* data = reinterpret_cast<const unsigned char*>(text);
  for (size_t start = found > longest_ ? found - longest_ + 1 : 0;
       start < found; ++start) {
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (occurs(i, data, length, start)) return start;
    }
  }
  return found;
}

}  // namespace jex
