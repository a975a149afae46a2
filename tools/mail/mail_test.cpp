// mail_test.cpp - mail descriptions into records; mailtmr against a real
// SMTP peer (aiosmtpd on 127.0.0.1), the received message parsed by
// python's email package.
#include "tools/mail/mail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/program_run.h"
#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// ---- descriptions ----

class MailParse : public ::testing::Test {
 protected:
  // Each test gets its own zone. Quiet mode keeps parse errors off the output.
  void SetUp() override {
    u_.zone = tmg_new(nullptr, nullptr);
    ASSERT_NE(u_.zone, 0);
    ini_ctx(&u_);
    ml_set_quiet(true);
  }
  // Frees the last parse's context and clears the error state so later tests start clean.
  void TearDown() override {
    raz_ctx(&u_);
    raz_err();
    ml_set_quiet(false);
  }
  // Frees the previous context and builds a fresh unit and zone, so no records survive from an
  // earlier case. The text is kept in text_ because ml_begin stores a pointer into it for the
  // whole parse.
  int parse(const std::string& text) {
    raz_ctx(&u_);
    u_ = CodeUnit{};
    u_.zone = tmg_new(nullptr, nullptr);
    ini_ctx(&u_);
    text_ = text;
    ml_begin(&u_, text_.data(), text_.size());
    return ml_parse();
  }
  // The charset of the message's first part ("" when it has none).
  std::string first_charset() {
    // The chain runs: message op2 to the first part, its op3 to the content type, that record's
    // op3 to the first parameter, and the parameter's op2 to the string. Any missing link gives
    // "".
    const InstrRec* msg = ml_rec(&u_, u_.entry);
    const InstrRec* part = msg != nullptr ? ml_rec(&u_, msg->op2) : nullptr;
    const InstrRec* ct = part != nullptr ? ml_rec(&u_, part->op3) : nullptr;
    const InstrRec* param = ct != nullptr ? ml_rec(&u_, ct->op3) : nullptr;
    return param != nullptr ? ml_str(&u_, param->op2) : "";
  }
  CodeUnit u_{};
  std::string text_;
};

// 0 means accepted and 1 a syntax error. The charset is iso-8859-1 only when a body line holds an
// 8-bit byte. "##" on the first body line drops one '#' and stays text. "#text" is one word
// because '#' is a word character. "f.txt" fails because '.' is not.
TEST_F(MailParse, DescriptionsAcceptedAndRefused) {
  struct Case {
    const char* why;
    const char* text;
    int result;
    const char* charset;
  } cases[] = {
      {"plain text", "To: a@b\nSubject: s\n\nline one\nline two\n", 0, "us-ascii"},
      {"8-bit line", "To: a@b\n\nline one\ncaf\xe9\n", 0, "iso-8859-1"},
      {"unknown header", "To: a@b\nX-Mailer: m\n\nbody\n", 1, ""},
      {"content word as header", "text: a@b\n\nbody\n", 1, ""},
      {"# first body line", "To: a@b\n\n# text/plain \"f.txt\"\n", 1, ""},
      {"## first body line", "To: a@b\n\n##hash\n", 0, "us-ascii"},
      {"part after a text line", "To: a@b\n\nsee:\n# text/plain \"f.txt\"\n", 0, "us-ascii"},
      {"inline part with description", "To: a@b\n\nx\n#< image/png [logo] \"l.png\"\n", 0,
       "us-ascii"},
      {"parameters", "To: a@b\n\nx\n# application/pdf; name = \"r.pdf\" \"r.pdf\"\n", 0,
       "us-ascii"},
      {"# glued to the type", "To: a@b\n\nx\n#text/plain \"f.txt\"\n", 1, ""},
      {"file name with a dot as a word", "To: a@b\n\nx\n# text/plain f.txt\n", 1, ""},
      {"missing final line feed", "To: a@b\n\nlast line", 1, ""},
      {"empty header value", "To:\nCc: c@d\n\nx\n", 0, "us-ascii"},
      {"keyword as attribute", "To: a@b\n\nx\n# text/plain; charset = x \"f\"\n", 1, ""},
  };
  // Every case reparses from scratch; the charset is checked only for accepted descriptions.
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text), c.result) << c.why;
    if (c.result == 0) {
      EXPECT_EQ(first_charset(), c.charset) << c.why;
    }
  }
}

// The To value is stored as one pool text, and ml_recipients splits it into three, then appends
// the Bcc. The text part's next is the file part. The bracketed description keeps its inner
// quotes, and "pdf" is a word record while "application" is a keyword; ml_kwtext reads both.
TEST_F(MailParse, Records) {
  ASSERT_EQ(parse("To: a@b;c@d,e@f\nBcc: g@h\n\n.dot\n# application/pdf [Le \"rapport\"] "
                  "\"r.pdf\"\n"),
            0);
  const InstrRec* msg = ml_rec(&u_, u_.entry);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->opcode, kMlTextPart);
  const InstrRec* field = ml_rec(&u_, msg->op1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->opcode, kMlField);
  EXPECT_EQ(ml_kwtext(&u_, field->op1), "To");
  EXPECT_EQ(ml_ide(&u_, field->op2), "a@b;c@d,e@f");
  std::vector<std::string> to;
  ASSERT_EQ(ml_recipients(&u_, &to), 0);
  EXPECT_EQ(to, (std::vector<std::string>{"a@b", "c@d", "e@f", "g@h"}));
  const InstrRec* text = ml_rec(&u_, msg->op2);
  ASSERT_NE(text, nullptr);
  const InstrRec* file = ml_rec(&u_, text->next);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->opcode, kMlFilePart);
  EXPECT_EQ(ml_ide(&u_, file->variant), "Le \"rapport\"");
  EXPECT_EQ(ml_str(&u_, file->op2), "r.pdf");
  const InstrRec* ct = ml_rec(&u_, file->op3);
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(ml_kwtext(&u_, ct->op1) + "/" + ml_kwtext(&u_, ct->op2), "application/pdf");
}

// 300 characters exceed the 255-character limit, so the scan stops and the parser returns 2.
TEST_F(MailParse, LongTokenOverflows) {
  EXPECT_EQ(parse("To: " + std::string(300, 'a') + "\n\nx\n"), 2);
}

// 100 bytes give 34 base64 groups, which is 136 characters: one line of 72 and one of 64. Empty
// input still gives one empty line. Quoted-printable cuts 100 'x' after 71 with a soft '=' break.
// '=', tab and 0xE9 are written as =3D, =09 and =E9.
TEST(MimeEncoders, Base64AndQuotedPrintableLines) {
  std::string bytes;
  for (int i = 0; i < 100; i++) bytes.push_back(static_cast<char>(i * 7));
  std::vector<std::string> lines;
  mime_base64(bytes, &lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 72u);
  EXPECT_EQ(lines[1].size(), 64u);
  lines.clear();
  mime_base64("", &lines);
  EXPECT_EQ(lines, std::vector<std::string>{""});
  lines.clear();
  mime_qp(std::string(100, 'x'), &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(71, 'x') + "=", std::string(29, 'x')}));
  lines.clear();
  mime_qp("a=b\t\xe9", &lines);
  EXPECT_EQ(lines, std::vector<std::string>{"a=3Db=09=E9"});
}

// The return value is true when '-' follows the code. Spaces before and after the code are
// skipped. No digits, or too many digits, give code 0, with the text after them still taken.
TEST(SmtpReply, Lines) {
  struct Case {
    const char* line;
    int code;
    const char* text;
    bool more;
  } cases[] = {
      {"250-first", 250, "first", true},
      {"250   last words", 250, "last words", false},
      {"  354 go on", 354, "go on", false},
      {"no digits", 0, "", false},
      {"5555555555555 x", 0, "x", false},
      {"", 0, "", false},
  };
  for (const auto& c : cases) {
    // Preset to -1 so each case shows that the function writes the code, including 0.
    int code = -1;
    std::string text;
    EXPECT_EQ(smtp_parse_line(c.line, &code, &text), c.more) << c.line;
    EXPECT_EQ(code, c.code) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
}

// ---- mailtmr against a real SMTP peer ----

std::string mail_slurp(const std::string& path) {
  // Reads the whole file as bytes; a missing file gives "".
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Two lower-case hex digits per byte: "ab" gives "6162". The summary's body lines are compared in
// this form.
std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

class Mailtmr : public ::testing::Test {
 protected:
  // Starts the peer with the output directory. Its first line is read byte by byte, waiting up to
  // 20 seconds per byte, and must be "PORT " followed by the port number.
  void SetUp() override {
    out_ = inst_.root() + "/received";
    fs::create_directories(out_);
    std::string script = std::string(TMR_SOURCE_DIR) + "/tools/mail/smtp_peer.py";
    ASSERT_EQ(testkit::spawn({"/usr/bin/python3", script, out_}, {}, 0, &peer_), 0);
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && sys_read_wait(peer_.out_fd, &c, 1, 20000) == 1)
      line.push_back(c);
    ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
    port_ = std::stoi(line.substr(5));
  }
  // If the peer has not ended after 10 seconds, it is killed and reaped.
  void TearDown() override {
    if (peer_.pid > 0) {
      sys_child_close(&peer_);  // the peer stops at the end of its input
      int st;
      if (sys_wait(peer_.pid, 10000, &st) != 1) {
        sys_kill(peer_.pid, 9);
        sys_wait(peer_.pid, -1, &st);
      }
    }
  }
  // Sends through the peer's port with a fixed sender.
  testing::ToolResult send(const std::string& description) {
    return inst_.run(TMR_PROG_MAILTMR,
                     {"-s", "127.0.0.1:" + std::to_string(port_), "-r", "sender@example.com"},
                     description);
  }
  // The summary of received message n, "" when none came.
  std::string received(int n) { return mail_slurp(out_ + "/msg" + std::to_string(n) + ".txt"); }

  testing::ToolInstall inst_;
  std::string out_;
  SysChild peer_;
  int port_ = 0;
};

// Three parts come out: the text before the '#' line, the file, and the 8-bit text after it. The
// file's bytes are (i*37)&0xFF, so every part of the byte range shows up. The description in
// brackets becomes the file name.
TEST_F(Mailtmr, MessageThroughTheWire) {
  std::string data;
  for (int i = 0; i < 100; i++) data.push_back(static_cast<char>((i * 37) & 0xFF));
  std::ofstream(inst_.root() + "/data.bin", std::ios::binary) << data;
  std::string x100(100, 'x');
  std::string description =
      "To: alice@example.com;bob@example.com,carol@example.com\n"
      "Cc: dave@example.com\n"
      "Bcc: eve@example.com\n"
      "Subject: Rapport mensuel\n"
      "\n"
      "Bonjour\n"
      ".hidden dot line\n"
      "# application/octet-stream [rapport \"final\".bin] \"" + inst_.root() + "/data.bin\"\n"
      "caf\xe9\n" + x100 + "\n";
  auto r = send(description);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string m = received(1);
  ASSERT_FALSE(m.empty());
  // Matches a whole summary line, so a prefix of a longer line does not count.
  auto has = [&](const std::string& line) { return m.find("\n" + line + "\n") != std::string::npos; };
  EXPECT_EQ(m.rfind("from=sender@example.com\n", 0), 0u);
  for (const char* who : {"alice", "bob", "carol", "dave", "eve"})
    EXPECT_TRUE(has(std::string("rcpt=") + who + "@example.com")) << who;
  EXPECT_TRUE(has("header:To=alice@example.com;bob@example.com,carol@example.com"));
  EXPECT_TRUE(has("header:Subject=Rapport mensuel"));
  EXPECT_TRUE(has("header:MIME-Version=1.0"));
  EXPECT_EQ(m.find("header:Bcc"), std::string::npos);
  // No header line after the first "header:" may name the Bcc recipient, though eve still gets a
  // rcpt line.
  EXPECT_EQ(m.find("eve@example.com\n", m.find("header:")), std::string::npos);
  EXPECT_TRUE(has("boundary=----- =_aaaaaaaaaa0"));
  EXPECT_TRUE(has("parts=3"));
  // A text part: the line that starts with "." arrives whole.
  EXPECT_TRUE(has("part1.type=text/plain"));
  EXPECT_TRUE(has("part1.charset=us-ascii"));
  EXPECT_TRUE(has("part1.body=" + hex("Bonjour\r\n.hidden dot line\r\n"))) << m;
  // The file: base64, its bytes, its description as file name.
  EXPECT_TRUE(has("part2.type=application/octet-stream"));
  EXPECT_TRUE(has("part2.cte=base64"));
  EXPECT_TRUE(has("part2.filename=rapport \"final\".bin")) << m;
  EXPECT_TRUE(has("part2.body=" + hex(data)));
  // The 8-bit text: quoted-printable in iso-8859-1, a 100-character line
  // cut after 71 characters.
  EXPECT_TRUE(has("part3.charset=iso-8859-1"));
  EXPECT_TRUE(has("part3.cte=quoted-printable"));
  EXPECT_TRUE(has("raw=" + std::string(71, 'x') + "="));
  EXPECT_TRUE(has("raw=" + std::string(29, 'x')));
  EXPECT_NE(m.find(hex("caf\xe9")), std::string::npos);
  EXPECT_NE(m.find(hex(x100)), std::string::npos);
}

// The first send names a missing file, so the dialogue stops after DATA with that file's error 20.
// The second attaches a real file. Its boundary must differ from the body line that imitates one,
// and that line must reach the part's body intact.
TEST_F(Mailtmr, BoundaryLineInABody) {
  auto r = send("To: a@example.com\n\n------- =_aaaaaaaaaa0\nafter\n# text/plain \"" +
                inst_.root() + "/none\"\n");
  // The attachment is missing: the dialogue stops after DATA with the
  // file's error.
  EXPECT_EQ(r.status, 20) << r.out;
  EXPECT_NE(r.out.find("/none : Erreur No 20"), std::string::npos) << r.out;
  std::ofstream(inst_.root() + "/t.txt") << "hello\n";
  r = send("To: a@example.com\n\n------- =_aaaaaaaaaa0\nafter\n# text/plain \"" + inst_.root() +
           "/t.txt\"\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string m = received(1);
  EXPECT_NE(m.find("\nparts=2\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("\nboundary=----- =_aaaaaaaaaa0\n"), std::string::npos) << m;
  EXPECT_NE(m.find("\npart1.body=" + hex("------- =_aaaaaaaaaa0")), std::string::npos) << m;
}

// A server that does not answer: the short line on standard output, and on
// standard error what failed, with the system's reason and the server.
TEST_F(Mailtmr, AClosedPortNamesItsCause) {
  // Port 0 lets the system choose a free port. Closing the listener leaves that port refusing
  // connections.
  int bound = 0;
  int ls = sys_listen_on("127.0.0.1", 0, 0, &bound);
  ASSERT_GE(ls, 0);
  sys_close(ls);  // nothing listens there any more
  std::string server = "127.0.0.1:" + std::to_string(bound);
  auto r = inst_.run(TMR_PROG_MAILTMR, {"-s", server, "-r", "s@example.com"}, "To: ok@example.com\n\nhi\n");
  EXPECT_NE(r.status, 0);
  // Standard error must carry the system's text for a refused connection and the server as given
  // with -s.
  EXPECT_NE(r.err.find(std::strerror(ECONNREFUSED)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(server), std::string::npos) << r.err;
}

// Each send is checked against the peer's reactions. reject@ is refused at RCPT, giving status 25
// with the reply's text. REFUSE-ME is refused at the end of the data, giving 1. A CR in a header
// is refused before connecting with 26. A missing final line feed is a syntax error, giving 251.
// None of these leaves a received message.
TEST_F(Mailtmr, RefusalsAndErrors) {
  auto r = send("To: ok@example.com,reject@example.com\n\nhello\n");
  EXPECT_EQ(r.status, 25);
  EXPECT_EQ(r.out, "no such user here : Erreur No 25\n");
  r = send("To: ok@example.com\n\nREFUSE-ME\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Message : Erreur 25"), std::string::npos) << r.out;
  r = send("To: ok@example.com\nSubject: hi\rBcc: x@example.com\n\nhello\n");
  EXPECT_EQ(r.status, 26);
  EXPECT_NE(r.out.find("Entete : Erreur No 26"), std::string::npos) << r.out;
  // The CR would start a second RCPT command on the wire. has_control stops it before any
  // connection is made.
  r = send("To: ok@example.com\rRCPT TO:<evil@example.com>\n\nhello\n");
  EXPECT_EQ(r.status, 26);
  r = send("To: ok@example.com\n\nno final line feed");
  EXPECT_EQ(r.status, 251);
  EXPECT_EQ(r.err, "syntax error\n");
  EXPECT_EQ(received(1), "");
}

// Without -r the sender is the user at the local host; -v echoes the
// lines sent and the replies.
TEST_F(Mailtmr, DefaultSenderAndEcho) {
  // Without -r the sender is user@host, taken from the same calls that mailtmr uses. -v echoes
  // each line sent and each reply on standard output.
  auto r = inst_.run(TMR_PROG_MAILTMR, {"-v", "-s", "127.0.0.1:" + std::to_string(port_)},
                     "To: ok@example.com\n\n.hello\n");
  ASSERT_EQ(r.status, 0) << r.out;
  char host[256], user[256];
  ASSERT_EQ(sys_hostname(host, sizeof host, "test"), 0);
  ASSERT_GT(sys_effective_user(user, sizeof user), 0);
  std::string from = std::string(user) + "@" + host;
  EXPECT_EQ(received(1).rfind("from=" + from + "\n", 0), 0u);
  // "..hello" is the body line ".hello" with a second dot added on the wire. The peer's summary in
  // the first test shows the line arriving whole.
  for (const std::string& line :
       {"MAIL FROM:<" + from + ">", std::string("250 : OK"), std::string("RCPT TO:<ok@example.com>"),
        std::string("DATA"), std::string("..hello"), std::string("."), std::string("QUIT")})
    EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
}  // namespace tmr
