// xml_parse.h - the XML parsing statement Saxparse and its event layer.
//
// Saxparse hands the text of a large-text variable to Expat (namespace
// processing, separator ":", input declared UTF-16) in one call and
// reports each event to the label that tmrsax names for its kind:
//
//   variable text -> sax_run (Expat) -> SaxEvent -> sink
//        sink of the statement: work variables of a call-local class
//        (STRU0, STRU1, INT0, ATTR, VALUE, LOB0) -> call_labx(label)
//
// Event kinds (tmrsax element, handler arguments):
//   0 default (internal entities expanded)  LOB0
//   1 start of element                       STRU0 name, INT0 count,
//                                            ATTR names, VALUE values
//   2 end of element                         STRU0
//   3 character data                         LOB0
//   4 processing instruction                 STRU0 target, STRU1 data
//   5 comment                                LOB0
//   6 start of namespace declaration         STRU0 prefix, STRU1 URI
//   7 end of namespace declaration           STRU0 prefix
//   8 XML declaration                        STRU0 version, STRU1
//                                            encoding, INT0 standalone
//   9, 10 start and end of CDATA section     none
//
// NOTES
// - Character data that Expat delivers in several pieces reaches the sink
//   as one event per text node.
// - The document is not marked as complete: a document cut short ends
//   without an error after the events up to the cut.
// - The parser is freed on every path.
#pragma once

#include <cstdint>
#include <string>

#include "core/units/units.h"

namespace tmr {

constexpr int kSaxKinds = 11;

// One event. Texts are UTF-8 as Expat gives them (null: not given).
struct SaxEvent {
  int kind;
  const char* text[3];     // names, data: per kind, see above
  int len;                 // byte length of text[0] for kinds 0, 3, 5
  const char** attrs;      // kind 1: name, value pairs, null-ended
  int count;               // kind 1: attribute count; kind 8: standalone
};

// A sink receives each event; a negative answer stops the parse (the
// answer is kept as the parse's handler error).
using SaxSink = int (*)(void* ctx, const SaxEvent& e);

// The outcome of a parse.
struct SaxResult {
  int ok;                // 1 when the parser accepted the text
  int handler_error;     // the sink's negative answer that stopped it, or 0
  std::string message;   // Expat's message for the error
  long line;
  long column;
};

// Parses `n` UCS-2 characters of `doc`, asking Expat only for the kinds
// whose bit is set in `kinds` (bit k = kind k). Returns 0 with *out set, or
// error 31 when no parser can be had.
int sax_run(const char16_t* doc, int n, uint32_t kinds, SaxSink sink, void* ctx,
            SaxResult* out);

// The size code of LOB0 for `bytes` bytes of UTF-8 data: the smallest k
// with 2^(k+10) >= 2 x bytes + 6, so that every character, the 4-byte
// length and the terminator fit. Error 50 "Saxparse" above the largest
// size code.
int sax_lobcode(int64_t bytes);

// Converts UTF-8 to UCS-2 (a character beyond the basic plane becomes a
// surrogate pair), at most `max` code units (-1: all).
std::u16string sax_ucs2(const char* s, int64_t bytes, int64_t max);

// Saxparse (203): op1 the large-text variable. Executor contract. Errors:
// 70 "Saxparse" (no variable reference) or named by the variable (not a
// large text); 5 named "message(line,column)" for a document that is not
// well-formed; a handler's error, its name extended to
// "message(line,column),name"; memory and class errors of the
// preparation.
int saxparse_i(CodeUnit* u, int i);

// Stores the executor of Saxparse. Returns 0 or exec_reg's error.
int xml_exec_reg();

}  // namespace tmr
