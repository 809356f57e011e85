/*
 * Converts between the 16-bit text and three byte forms: UTF-8 for display, system bytes for
 * paths, and a single-byte code page. fromUtf8 keeps undecodable bytes as lone low surrogates,
 * which systemBytes turns back into bytes and toUtf8 replaces. Both of these walk the text through
 * forEachCodePoint and encode with appendUtf8, while toAnsi works on each 16-bit unit by itself.
 */
#include "common/text.h"

namespace simensayo {
namespace {

// A byte kept by fromUtf8 that is not part of a valid sequence.
constexpr char16_t kKeptByteBase = 0xDC00;

// Bytes below 0x80 decode as ASCII, so a kept byte is 0x80 or more: 0xE9 is stored as 0xDCE9.
bool isKeptByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Walks the text as code points; a lone surrogate is handed over as it is.
template <class Emit>
void forEachCodePoint(TextView text, Emit&& emit) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    emit(cp);
  }
}

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Windows-1252 at 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

Text fromUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len != 0 && i + len <= bytes.size()) {
      // Strips the length marker from the lead byte, leaving 5, 4 or 3 payload bits for lengths 2,
      // 3 and 4.
      char32_t v = c & (0x7F >> len);
      bool ok = true;
      for (size_t k = 1; k < len && ok; ++k) {
        const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
        ok = (cc >> 6) == 0x2;
        v = (v << 6) | (cc & 0x3F);
      }
      // Smallest code point that needs each length. It rejects overlong forms: C0 80 decodes to 0,
      // below 0x80, so both bytes are kept singly.
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[len] && v <= 0x10FFFF && !isSurrogate(v)) {
        if (v >= 0x10000) {
          v -= 0x10000;
          out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
          out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
          out.push_back(static_cast<char16_t>(v));
        }
        i += len;
        continue;
      }
    }
    // Not a valid sequence: this byte alone is kept, the next starts afresh.
    out.push_back(static_cast<char16_t>(kKeptByteBase + c));
    ++i;
  }
  return out;
}

std::string toUtf8(TextView text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&out](char32_t cp) { appendUtf8(out, isSurrogate(cp) ? 0xFFFD : cp); });
  return out;
}

std::string systemBytes(TextView text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&out](char32_t cp) {
    // The cast drops the high bits, so U+1DC80 would pass as the kept byte 0x80 without the range
    // check.
    if (isKeptByte(static_cast<char16_t>(cp)) && cp <= 0xFFFF) out.push_back(static_cast<char>(cp - kKeptByteBase));
    else if (isSurrogate(cp)) out.push_back('?');
    else appendUtf8(out, cp);
  });
  return out;
}

char toAnsiChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The zero entries cannot match, since c is at least 0x80 here; U+0081 therefore ends as '?'.
  for (int k = 0; k < 32; ++k)
    if (k1252High[k] == c) return static_cast<char>(0x80 + k);
  return '?';
}

// The result has one byte per 16-bit unit, so a character stored as a surrogate pair becomes two
// question marks.
std::string toAnsi(TextView text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = toAnsiChar(text[i]);
  return out;
}

}  // namespace simensayo
