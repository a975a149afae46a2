// mail.h - mailtmr: a mail described on the standard input, composed in
// MIME and sent in one SMTP dialogue.
//
//   description text -> ml_lex (four start states) -> ml_parse (bison,
//   prefix ml_) -> records in a CodeUnit (instructions, see below; texts in
//   the identifier and string pools) -> ml_send: RCPT per To/Cc/Bcc
//   address, DATA, mime_part over the message record, ".", QUIT
//
// Records (InstrRec words: opcode, flags, next, a1, a2, a3; "next" chains
// the records of a list in source order):
//   2  header field      a1 name record (op 8), a2 value (identifier pool, 0 empty)
//   8  header name       a1 header number 101-105
//   3  word / 7-bit line a1 identifier offset of a word, or string offset of
//                        a body line (0 for an empty line)
//   10 8-bit line        a1 string offset
//   9  content word      a1 keyword number
//   6  content type      a1 type record, a2 subtype record, a3 first parameter
//   7  parameter         flags value kind (0 word, 1 string, 2 8-bit string),
//                        a1 attribute record, a2 value offset
//   5  text part/message a1 first header field (message) or 0, a2 first
//                        part (message) or first line, a3 content type
//   4  file part         flags description offset or 0, a2 file name (string
//                        pool), a3 content type
//   12 inline file part  as 4
// The message record is the unit's entry word.
//
// NOTES
// - Strings of the pool are 8-bit texts, one byte per UCS-2 unit (the byte's
//   value), so any byte comes back unchanged.
// - Header values, addresses, the sender and the server are refused when
//   they hold a control character (a header or an SMTP command could be
//   injected); descriptions and parameter strings have theirs written as
//   blanks, and descriptions are quoted with "\" before '"' and "\".
// - The boundary is "----- =_aaaaaaaaaa0" unless a line of a part holds it;
//   its last characters then change until no line does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/units/units.h"

namespace tmr {

// Record operations.
enum MlOp : int {
  kMlField = 2,
  kMlWord = 3,
  kMlFilePart = 4,
  kMlTextPart = 5,
  kMlCtype = 6,
  kMlParam = 7,
  kMlHeaderName = 8,
  kMlCword = 9,
  kMlLine8 = 10,
  kMlInlinePart = 12,
};

// Keyword numbers.
enum MlKw : int {
  kKwTo = 101, kKwCc = 102, kKwFrom = 103, kKwBcc = 104, kKwSubject = 105,
  kKwMultipart = 201, kKwApplication = 202, kKwAudio = 203, kKwImage = 204,
  kKwText = 205, kKwVideo = 206, kKwMixed = 301, kKwPlain = 302,
  kKwBoundary = 401, kKwCharset = 402,
};

// Parser tokens.
enum MlToken : int {
  kTokCrlf = 257, kTokCtytok, kTokDescript, kTokEndfld, kTokEnttok, kTokPrtdeb,
  kTokString, kTokStrng8, kTokMycoco, kTokTxt8, kTokToken, kTokTyptok,
};

constexpr int kMlTokenMax = 255;  // longest token
constexpr const char kMlBoundary[] = "----- =_aaaaaaaaaa0";

// ---- description (mail_lex.cpp, mail_grammar.y, mail_records.cpp) ----

// Sets the scanner on `text` (its bytes; a zero byte ends it) and the
// start state, over unit `u` (pools set up). The text must live until the
// parse ends.
void ml_begin(CodeUnit* u, const char* text, size_t len);

// The next token; its value (pool offset or keyword number) in *value.
// 0 at the end of the input (and after a token longer than 255
// characters: ml_overflow() is then true).
int ml_lex(int* value);
bool ml_overflow();

// The unit given to ml_begin (where the grammar's actions add records).
CodeUnit* ml_unit();

// Parses the description set by ml_begin. Returns 0 when the whole input
// was accepted (the message record in u->entry); 1 after writing "syntax
// error" or "yacc stack overflow" on the standard error; 2 for a token too
// long (nothing written); a negative error of the pools.
int ml_parse();

// With `quiet` the parser writes nothing on the standard error (the fuzz
// target); off by default.
void ml_set_quiet(bool quiet);

// 1 when `word` is a keyword (any case), with its number and token.
int ml_kw(const char* word, int* number, int* token);

// Text of a word record (op 3), of a header or content keyword (ops 8, 9);
// empty for any other record.
std::string ml_kwtext(const CodeUnit* u, int record);

// Sets the operation word of instruction n. Returns 0; error 26 "upicod"
// when n is 0 or above the instruction count.
int upicod(CodeUnit* u, int n, int op);

// The record n (null for 0 or beyond the count).
const InstrRec* ml_rec(const CodeUnit* u, int n);

// Texts of the pools: an identifier, and an 8-bit string (0 gives "").
std::string ml_ide(const CodeUnit* u, int offset);
std::string ml_str(const CodeUnit* u, int offset);

// Stores an 8-bit text in the string pool. Returns its offset or an error.
int ml_putstr(CodeUnit* u, const std::string& text);

// ---- composition (mime_compose.cpp) ----

struct MimeOut {
  std::vector<std::string> lines;  // data lines, without line ends
};

// Message identifiers "<pid.time.n@host>", n counting from 0.
void msg_id_reset(int pid, int64_t now, const std::string& host);
std::string msg_id();

// Composes record s at depth d (0: the message) into out. `now` is the
// time of the Date lines (seconds since 1970, UTC). Returns 0 or an error:
// 26 "Type de Contenu" for a record that is not a content type or a type
// that is not a content word, 26 "Entete" for a header value holding a
// control character, the system error of an attachment named by its file.
int mime_part(const CodeUnit* u, int s, int d, int64_t now, MimeOut* out);

// Encoders (exposed for the tests).
void mime_base64(const std::string& bytes, std::vector<std::string>* lines);
void mime_qp(const std::string& text, std::vector<std::string>* lines);

// ---- sending (smtp_client.cpp, mail_send.cpp) ----

struct SmtpConn {
  int sock = -1;
  bool verbose = false;
  int code = 0;      // code of the last reply
  std::string text;  // text of the last reply
};

// Sends "text\r\n". Returns 0 or the TCP layer's error.
int smtp_put(SmtpConn* c, const std::string& text);
// Sends a data line ("." doubled in front).
int smtp_data(SmtpConn* c, const std::string& line);
// One reply line (without CR LF): its code (the number at its first digit,
// 0 when none or longer than 9 digits) and text (after the blanks that
// follow). True when it is a continuation line ("-" after the code).
bool smtp_parse_line(const std::string& line, int* code, std::string* text);
// Reads a reply; it must have code `expect` (0: any). Returns 0; error 25
// named by the reply text for another code, 25 "smtp" at the end of the
// stream.
int smtp_reply(SmtpConn* c, int expect);

// The recipients of the message's To, Cc and Bcc fields, cut at ";" first
// (when the text holds one), else at ",". Returns 0; 26 "Entete" for a
// header record of another kind.
int ml_recipients(const CodeUnit* u, std::vector<std::string>* out);

// The whole dialogue. `sender` and `server` may be null (defaults).
// Returns 0 sent; a negative error when sending failed; 1 when the end of
// the dialogue failed (after its message on the standard output).
int ml_send(const char* sender, const char* server, bool verbose, const CodeUnit* u);

// The whole tool; returns its exit status.
int mailtmr_main(int argc, char** argv);

}  // namespace tmr
