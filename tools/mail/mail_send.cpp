// mail_send.cpp - mailtmr's main sequence and the SMTP dialogue.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "tools/mail/mail.h"

namespace tmr {

namespace {

// kMemKb is the memory handed to Ini_malloc. kHostMax sizes the local host name and user name
// buffers.
constexpr int kMemKb = 256;
constexpr int kHostMax = 256;

// Any byte below 32, or 127, counts. Server, sender and recipients are checked before the dialogue
// starts, because a CR or LF inside a command line would split it into two SMTP lines.
bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c == 127) return true;
  return false;
}

// The server and its port: "host:port", or the host and the smtp service.
int server_of(const std::string& text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    *host = text.substr(0, colon);
    char* end = nullptr;
    long p = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || p < 1 || p > 65535 || host->empty()) return seterr(E_INVALID, text.c_str());
    *port = static_cast<int>(p);
    return 0;
  }
  *host = text;
  // Without a colon, the whole text is the host and the port comes from the services database. Its
  // error is cleared and replaced by E_NOTFOUND.
  int p = sys_service_port("smtp", "tcp");
  if (p < 0) {
    raz_err();
    return seterr(E_NOTFOUND, "getservbyname");
  }
  *port = p;
  return 0;
}

// Sends a command and checks its reply.
int command(SmtpConn* c, const std::string& text, int expect) {
  // When the send fails, its error is returned and no reply is read.
  int r = smtp_put(c, text);
  return r < 0 ? r : smtp_reply(c, expect);
}

// smtp_open: connects to the server (its port: server_of) and opens the
// dialogue: the greeting must be 220, "HELO" with the local host name 250.
// Returns 0 or a negative error; c->sock is the connection, or the
// connect's negative error when there is none.
int smtp_open(SmtpConn* c, const std::string& host, int port, const char* local) {
  // A connect failure is both returned and left in c->sock, which is how ml_send tells "no
  // connection" from a failed greeting or HELO.
  c->sock = tcpopn(host.c_str(), port);
  if (c->sock < 0) return c->sock;
  int r = smtp_reply(c, 220);
  if (r >= 0) r = command(c, std::string("HELO ") + local, 250);
  return r;
}

// The end of the dialogue: ".", QUIT, close. 0, or 1 after its message.
int finish(SmtpConn* c) {
  // The "." line ends the DATA section. Its reply is read with 0 expected, so every code is
  // accepted here and checked below through c->code.
  int r = smtp_put(c, ".");
  if (r >= 0) r = smtp_reply(c, 0);
  if (r < 0) {
    std::printf("Message : Erreur %d\n", -r);
    sys_sock_close(c->sock);
    return 1;
  }
  // A message refused at the end of its data was not sent.
  int refused = c->code != 250 ? c->code : 0;
  // A refused message still goes through QUIT and the close. The refusal only changes the result.
  if (refused != 0) std::printf("Message : Erreur %d\n", E_SYSTEM);
  r = smtp_put(c, "QUIT");
  if (r >= 0) r = smtp_reply(c, 0);
  sys_sock_close(c->sock);
  if (r < 0) {
    std::printf("Quit : Erreur %d\n", -r);
    return 1;
  }
  // 1 when QUIT failed or the message was refused; 0 only when both went through.
  return refused != 0 ? 1 : 0;
}

}  // namespace

// Walks the header fields from the message record's op1 along next. The step bound ends a cycle,
// and a record that is not a field gives E_INVALID "Entete". Only To, Cc and Bcc values are split.
// ';' is tried before ',' at each step: "a@b;c@d,e@f" gives "a@b", then "c@d" and "e@f". Pieces
// are neither trimmed nor dropped when empty, so "a@b," also yields "".
int ml_recipients(const CodeUnit* u, std::vector<std::string>* out) {
  out->clear();
  const InstrRec* msg = ml_rec(u, u->entry);
  if (msg == nullptr) return seterr(E_INVALID, "Entete");
  int n = msg->op1;
  for (int steps = 0; n != 0 && steps <= u->ins.count; steps++) {
    const InstrRec* f = ml_rec(u, n);
    if (f == nullptr || f->opcode != kMlField) return seterr(E_INVALID, "Entete");
    const InstrRec* name = ml_rec(u, f->op1);
    n = f->next;
    if (name == nullptr || (name->op1 != kKwTo && name->op1 != kKwCc && name->op1 != kKwBcc))
      continue;
    std::string rest = ml_ide(u, f->op2);
    if (rest.empty()) continue;
    for (;;) {
      size_t cut = rest.find(';');
      if (cut == std::string::npos) cut = rest.find(',');
      if (cut == std::string::npos) {
        out->push_back(rest);
        break;
      }
      out->push_back(rest.substr(0, cut));
      rest = rest.substr(cut + 1);
    }
  }
  return 0;
}

// Host name, server, sender, control-character checks and recipients all come before any
// connection, so a bad value never reaches the wire. Then: MAIL FROM (250), one RCPT per recipient
// (250), DATA (354), the MIME lines through smtp_data, and finish. The first failure skips every
// later step.
int ml_send(const char* sender, const char* server, bool verbose, const CodeUnit* u) {
  char local[kHostMax];
  int r = sys_hostname(local, sizeof local, "gethostname");
  if (r < 0) return r;
  std::string host;
  int port = 0;
  r = server_of(server != nullptr ? server : local, &host, &port);
  if (r < 0) return r;
  std::string from;
  if (sender != nullptr) {
    from = sender;
  } else {
    char user[kHostMax];
    r = sys_effective_user(user, sizeof user);
    if (r < 0) return r;
    from = std::string(user) + "@" + local;
  }
  if (has_control(host)) return seterr(E_INVALID, "Serveur");
  if (has_control(from)) return seterr(E_INVALID, "Entete");
  std::vector<std::string> to;
  r = ml_recipients(u, &to);
  if (r < 0) return r;
  for (const auto& a : to)
    if (has_control(a)) return seterr(E_INVALID, "Entete");

  int64_t now = sys_now();
  msg_id_reset(sys_pid(), now, local);
  SmtpConn c;
  c.verbose = verbose;
  r = smtp_open(&c, host, port, local);
  // With no socket there is nothing to close. The connect's own error is returned.
  if (c.sock < 0) return c.sock;
  if (r >= 0) r = command(&c, "MAIL FROM:<" + from + ">", 250);
  for (size_t i = 0; r >= 0 && i < to.size(); i++) r = command(&c, "RCPT TO:<" + to[i] + ">", 250);
  if (r >= 0) r = command(&c, "DATA", 354);
  MimeOut out;
  if (r >= 0) r = mime_part(u, u->entry, 0, now, &out);
  for (size_t i = 0; r >= 0 && i < out.lines.size(); i++) r = smtp_data(&c, out.lines[i]);
  // On any error after connecting, the socket is closed without QUIT.
  if (r < 0) {
    sys_sock_close(c.sock);
    return r;
  }
  return finish(&c);
}

// Parses options, reads the whole description from standard input, parses it and sends it. The
// exit status is 0, a parse status, or the low byte of a send error.
int mailtmr_main(int argc, char** argv) {
  const char* sender = nullptr;
  const char* server = nullptr;
  bool verbose = false;
  const char* program = argc > 0 ? argv[0] : "mailtmr";
  if (opt_help(argc, argv)) {
    std::printf(
        "Usage :\n%s [-v] [-r expediteur] [-s serveur SMTP] < description du mail\n"
        "-v -> affiche le dialogue SMTP\n-r -> expediteur\n-s -> serveur SMTP\n"
        "-? -h -> Affiche l'Usage\n",
        program);
    std::fflush(stdout);
    return 0;
  }
  // Options "r:s:v"; another letter is named and refused before the
  // description is read.
  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    // Words without a leading '-' are skipped. Letters may be grouped, and r or s takes the rest
    // of its word or else the next argument: "-vrme@x" sets verbose and sender "me@x". A trailing
    // "-s" with no value leaves server unset.
    if (w[0] != '-') continue;
    for (int k = 1; w[k] != '\0'; k++) {
      if (w[k] != 'v' && w[k] != 'r' && w[k] != 's') {
        std::fprintf(stderr, "%s : option inconnue -%c\n", program, w[k]);
        return 1;
      }
      if (w[k] == 'v') {
        verbose = true;
      } else if (w[k] == 'r' || w[k] == 's') {
        const char* v = w[k + 1] != '\0' ? w + k + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (v != nullptr) (w[k] == 'r' ? sender : server) = v;
        break;
      }
    }
  }
  // A failure here prints the error's name and number and exits with err_last.
  int r = Ini_malloc(kMemKb, kZoneBackSystem);
  ZoneHandle zone = r >= 0 ? tmg_new(nullptr, nullptr) : 0;
  if (zone == 0) {
    std::printf("%s : Erreur No %d\n", err_name(), static_cast<int>(err_last()));
    return err_last();
  }
  // The unit is reset on every call, so nothing from an earlier run is kept.
  static CodeUnit unit;
  unit = CodeUnit{};
  unit.zone = zone;
  ini_ctx(&unit);

  std::string text;
  char buf[4096];
  int n;
  while ((n = sys_stdin_read(buf, sizeof buf, "stdin")) > 0) text.append(buf, static_cast<size_t>(n));
  ml_begin(&unit, text.data(), text.size());
  r = ml_parse();
  // 2 is the scanner's overflow result: a token over 255 characters, as in the LongTokenOverflows
  // test.
  if (r == 2) {
    std::fputs(
        "LEX Error: input string too long to fit in yywtext[].\n\t   Increase the array size by "
        "defining YYLMAX to be a higher value\n",
        stdout);
    return 1;
  }
  // Other parse failures exit with the low byte of -E_SYNTAX, which the RefusalsAndErrors test
  // sees as 251.
  if (r != 0) return -E_SYNTAX & 0xFF;
  r = ml_send(sender, server, verbose, &unit);
  std::fflush(stdout);
  if (r < 0) {
    char name[256];
    errnam(name);
    char why[512];
    errline(why, sizeof why);
    std::printf("%s : Erreur No %d\n", name, -r);
    std::fflush(stdout);
    // What failed, with the system's reason, for the person who ran it.
    std::fprintf(stderr, "%s : %s (serveur %s)\n", program, why, server != nullptr ? server : "local");
    std::fflush(stderr);
    // Exit statuses are limited to 0..255, so an error code above 255 is reported as 1.
    return -r <= 255 ? -r : 1;
  }
  return r;
}

}  // namespace tmr
