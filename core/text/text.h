// text.h - 8-bit and UCS-2 text utilities, character classes.
//
// Texts live in three encodings: 8-bit text (`char`, one byte a character,
// Latin-1), UCS-2 in the machine's order (`char16_t`, one unit a character,
// zero-terminated) and, on the wire and in files, big-endian UCS-2 (bytes,
// high byte first, ended by a zero pair) and UTF-8 (core/text/utf8.h).
//
// Counts: a count n given to a copying routine includes the terminator, so
// at most n - 1 characters are copied; n <= 0 copies nothing and writes no
// terminator. Every 8-bit to UCS-2 conversion takes each byte as the
// character of the same code (0 to 255); every UCS-2 to 8-bit conversion
// keeps the low byte of each character.
//
// The routines here cannot fail: they record no error.
#pragma once

#include <array>
#include <cstdint>

namespace tmr {

// ---------------------------------------------------------------------------
// Character classes and the folding table
// ---------------------------------------------------------------------------

// Class bits of the character class table, indexed by the byte value.
enum CharClass : uint16_t {
  CC_DIGIT = 0x01,    // "0" to "9"
  CC_LETTER = 0x02,   // every upper- or lower-case letter
  CC_UPPER = 0x04,    // "A" to "Z", 0xC0 to 0xCF, 0xD1 to 0xDD
  CC_LOWER = 0x08,    // "a" to "z", 0xE0 to 0xEF, 0xF1 to 0xFD
  CC_BLANK = 0x10,    // 0x20 and 0x08
  CC_CONTROL = 0x20,  // 0x00 to 0x14 and 0x81 to 0x94
  CC_SCREEN1 = 0x40,  // screen layer: 0x80 to 0x94
  CC_SCREEN2 = 0x80,  // screen layer: 0x15 to 0x1F and 0x95 to 0x9F
};

// The class table: 256 entries of class bits.
extern const std::array<uint16_t, 256> char_class;

// The folding table: the replacement of each code 1 to 255 when `wtrans` is
// given no tables (accents dropped, graphic controls to "-", "+", "!", every
// other code to a blank). Entry 0 is 0.
extern const std::array<char16_t, 256> char_fold;

// True when byte c has one of the class bits.
inline bool is_class(unsigned char c, uint16_t bits) {
  return (char_class[c] & bits) != 0;
}

// True when UCS-2 character c is below 256 and has one of the class bits.
inline bool is_classw(char16_t c, uint16_t bits) {
  return c < 256 && (char_class[c] & bits) != 0;
}

// ---------------------------------------------------------------------------
// 8-bit utilities
// ---------------------------------------------------------------------------

// Upper-cases in place "a" to "z" only. Returns text.
char* upcase(char* text);

// Copies src to dest, adding 32 to every character of class CC_UPPER (so
// the accented capitals fold to their lower-case codes). Returns dest.
char* lowcpy(char* dest, const char* src);

// Append / copy; return the address of dest's terminating zero.
char* catstr(char* dest, const char* src);
char* cpystr(char* dest, const char* src);

// Copies at most n - 1 characters and a terminator. Returns the address of
// the terminator (dest itself when n <= 0: nothing is written).
char* cpyn(char* dest, const char* src, int n);

// Decimal text of number. A negative number writes "-" first, which takes
// one position of the width. Width 0: the shortest form. Width w: exactly w
// positions (sign included), zero-padded on the left; when the digits do not
// fit, every position after the sign becomes "*". Always terminated.
// Returns the address after the sign. REQUIRES: room for width + 1 bytes
// (12 when width is 0).
char* itoaw(char* dest, int32_t number, int width);

// 1-based position of the first c in text, 0 when absent (or c is 0).
int posch(char c, const char* text);

// Address of the first character of text that is not of class CC_BLANK.
const char* skipbl(const char* text);
inline char* skipbl(char* text) {
  return const_cast<char*>(skipbl(static_cast<const char*>(text)));
}

// A shared read-only text of n blanks; null when n is negative or above 768.
const char* blanks(int n);

// 1 when the whole text matches the pattern, else 0. In the pattern "!"
// matches one letter (CC_LETTER), "#" one digit, "?" any one character, "*"
// any run (also empty); any other character matches itself.
int patcmp(const char* text, const char* pattern);

// 0 when text has no "e"; 2 when, after its first "e", a "-" comes before
// any digit or "+"; else 1.
int expsgn(const char* text);

// Moves n elements of `size` bytes one element down (drops the first).
void shlelt(void* array, int size, int n);

// Moves `length` bytes from block + distance down to block (closes a gap).
void shlblk(void* block, int length, int distance);

// Moves `length` bytes from block up to block + distance (opens a gap).
void shrblk(void* block, int length, int distance);

// ---------------------------------------------------------------------------
// UCS-2 utilities (native order, zero-terminated)
// ---------------------------------------------------------------------------

// UCS-2 to 8-bit: at most n - 1 characters, terminated. Returns the count.
int stutoa(char* dest, const char16_t* src, int n);

// The same into a field of n bytes: after copying the terminator the rest
// is zero-filled; no terminator when the text fills the field. Returns the
// number of characters copied.
int stutoaz(char* dest, const char16_t* src, int n);

// 8-bit to UCS-2: at most n - 1 characters, terminated. Returns the count.
int atostu(char16_t* dest, const char* src, int n);

// Writes character c and a terminator. Returns 1.
int ctostu(char16_t* dest, char c);

// Copies at most n - 1 characters, terminated. Returns the address of the
// terminator (dest when n <= 0).
char16_t* stuncpy(char16_t* dest, const char16_t* src, int n);

// Field copy into n characters with zero fill, as `stutoaz`. Returns the
// number of characters copied.
int stuncpyz(char16_t* dest, const char16_t* src, int n);

// Copies src; returns the address of the terminator.
char16_t* stucpy(char16_t* dest, const char16_t* src);

// Number of characters before the terminator.
int stulen(const char16_t* text);

// Difference of the first unequal characters as unsigned 16-bit values
// (0 when equal; a text orders after its own prefix).
int stucmp(const char16_t* a, const char16_t* b);

// The same over at most n characters.
int stuncmp(const char16_t* a, const char16_t* b, int n);

// 1-based position of the first c in text, 0 when absent (or c is 0).
int stuchr(char16_t c, const char16_t* text);

// 1-based position of the first occurrence of pattern at or after position
// start (below 1 counts as 1); 0 when absent or start is beyond the text;
// an empty pattern matches at start.
int stustr(int start, const char16_t* text, const char16_t* pattern);

// The same over texts given by their lengths (len and plen characters,
// zeros among them compared as any character).
int stusearch(int start, const char16_t* text, int len, const char16_t* pattern, int plen);

// Copies with blank (U+0020) handling: mode 1 cuts trailing blanks; 2
// leading and trailing; 3 leading, then stops at the first blank; 4 leading,
// then drops every blank; 5 collapses every run of blanks to one; any other
// mode cuts leading blanks only. dest may equal src. Returns the length.
int stutrm(char16_t* dest, const char16_t* src, int mode);

// `patcmp` on UCS-2 text; the class tests hold only for characters < 256.
int stupat(const char16_t* text, const char16_t* pattern);

// Appends an 8-bit text. Returns the address of the terminator.
char16_t* stucata(char16_t* dest, const char* src8);

// `itoaw` producing UCS-2. Returns the address after the sign.
char16_t* itostu(char16_t* dest, int32_t number, int width);

// UCS-2 to 8-bit in at most n bytes with the terminator; characters from
// 128 up are written as "&#%d;". Stops before a character or entity that
// would not fit with the terminator. Returns the bytes written (terminator
// not counted) and the characters consumed through *consumed (may be null).
int stutoent(char* dest, const char16_t* src, int n, int* consumed);

// Maps characters. With a from-table: a character found at position p
// (1-based, p < 256) of `from` is replaced by character p of `to`, or
// dropped when `to` is shorter than p; others are copied. Without (from
// null): every character 1 to 255 becomes its `char_fold` entry, characters
// from 256 up are copied. dest may equal src. Returns the length.
int wtrans(char16_t* dest, const char16_t* src, const char16_t* from,
           const char16_t* to);

// ---------------------------------------------------------------------------
// Big-endian UCS-2 (bytes, high byte first, ended by a zero pair)
// ---------------------------------------------------------------------------

// Characters before the first zero pair.
int stblen(const void* src);
int stbcnt(const void* src);

// Big-endian to 8-bit (low byte of each pair): at most n - 1 characters,
// terminated. Returns the count.
int stbtoa(char* dest, const void* src, int n);

// Big-endian to native: at most n - 1 characters, terminated. Returns the
// count.
int stbtostu(char16_t* dest, const void* src, int n);

// Native to big-endian: at most n characters, then two zero bytes (dest
// needs 2n + 2 bytes). Returns the count.
int stutostb(void* dest, const char16_t* src, int n);

// Fields of at most max characters (a text field, zero-ended when
// shorter): the count before the first zero pair, at most max, reading no
// byte past 2 * max.
int stbnlen(const void* src, int max);

// The same characters big-endian to native into dest (room for max, no
// terminator written). Returns the count.
int stbntou(char16_t* dest, const void* src, int max);

// Native to big-endian: at most n characters, up to the first zero (no
// terminator written, dest needs 2n bytes). Returns the count.
int stuntob(void* dest, const char16_t* src, int n);

// The head of a text, one word that tells apart most texts of one length:
// its first four characters at most as their big-endian bytes lie in
// memory, read as a native 64-bit word, the lanes past the text zero
// (stuhead: of the n native characters of src; a field's: text_field.h).
uint64_t stuhead(const char16_t* src, int n);

}  // namespace tmr

// The rest of the room's public interface.
#include "core/text/cnx_scrambler.h"
#include "core/text/scrambler.h"
#include "core/text/utf8.h"
#include "core/text/wstring.h"
