// seq_channel_exec_open.cpp - the statements that open, close, position
// and configure channels: Openi, Openo, Openio, Opsock, Seek, Iomode; the
// operand helpers the channel statements share.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Evaluates a text operand into buf (at most n - 1 characters, as 8-bit);
// node 0 gives the empty text. A value that is not a text is error 10
// named `kw`.
int eval_text(CodeUnit* u, int node, char* buf, int n, const char* kw) {
  buf[0] = '\0';
  if (node == 0) return 0;
  EvalTemp t;
  int rc = calchk(&t.v, u, node);
  if (rc < 0) return rc;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, kw);
  if (t.v.text != nullptr) stutoa(buf, t.v.text->text, n);
  return 0;
}

// Evaluates an integer operand; node 0 gives `dflt`.
int eval_int(CodeUnit* u, int node, int32_t dflt, int32_t* out) {
  *out = dflt;
  return node == 0 ? 0 : calint(u, node, out);
}

}  // namespace

const char* exe_kw(int opcode) { return kw_name(KW_STATEMENT, opcode); }

// Fills out with the channel identifier and returns 1, returns 0 when no channel is named (clref
// 0), or returns a negative error; the memset zero-pads whatever the copy below leaves unset.
int exe_chan_name(CodeUnit* u, int clref, char out[5], const char* op) {
  std::memset(out, 0, 5);
  if (clref == 0) return 0;
  // clref counts from 1 into the class-reference pool, so anything negative or past its length is
  // refused before the pool is read.
  if (clref < 0 || clref > gc_len(&u->cla)) return seterr(E_INVALID, op);
  const ClassRef* cr = gtcla(u, clref);
  // A channel name must be a plain identifier: its first part at or above kCmpIdeBytes and no
  // second part; anything else is the class error named by the reference.
  if (cr->first < kCmpIdeBytes || cr->second != 0)
    return seterr(E_NOCLASS, nm_clref(u, cr->first, cr->second));
  if (cr->first >= gc_len(&u->ide)) return seterr(E_INVALID, op);
  const char* id = static_cast<const char*>(gc_item(&u->ide, cr->first));
  // The copy stops at the identifier's terminator or after kChanNameLen characters, whichever
  // comes first.
  for (int k = 0; k < kChanNameLen && id[k] != '\0'; k++) out[k] = id[k];
  return 1;
}

// Openi, Openo and Openio share this executor: it evaluates the file, the position and the channel
// name, closes any channel already holding that name, then opens the file in the opcode's mode.
int openio_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  int mode;
  const char* dflt;
  switch (ins->opcode) {
    case ST_OPENI: mode = kChanRead, dflt = kChanDftRead; break;
    case ST_OPENO: mode = kChanWrite, dflt = kChanDftWrite; break;
    case ST_OPENIO: mode = kChanReadWrite, dflt = kChanDftBoth; break;
    default: return seterr(E_INVALID, "openio_i");
  }
  const char* kw = exe_kw(ins->opcode);
  char file[kChanPathMax + 1];
  int rc = eval_text(u, ins->op1, file, sizeof file, kw);
  if (rc < 0) return rc;
  int32_t pos = 0;
  // When no position is given, a write channel is handed -1 and the read modes 0.
  rc = eval_int(u, ins->op2, mode == kChanWrite ? -1 : 0, &pos);
  if (rc < 0) return rc;
  char name[5];
  rc = exe_chan_name(u, ins->op3, name, "openio_i");
  if (rc < 0) return rc;
  // With no name given, an open read-write default channel is reused; otherwise the mode's own
  // default applies, e.g. Openi alone with no read-write default open uses kChanDftRead.
  if (rc == 0) std::strcpy(name, fnd_chan(kChanDftBoth) != 0 ? kChanDftBoth : dflt);
  rc = clo_chan(name);
  if (rc < 0) return rc;
  // An empty file text makes the statement a plain close of the named channel.
  if (file[0] != '\0') {
    rc = opn_chan(file, pos, name, mode);
    if (rc < 0) return rc;
  }
  return ins->next;
}

int opsock_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  // Opsock needs at least one operand; with both host and port present it opens a socket channel,
  // passing the port where the file statements pass a position.
  if (ins->op1 == 0 && ins->op2 == 0 && ins->op3 == 0) return seterr(E_INVALID, "Opsock");
  char host[kChanPathMax + 1];
  int rc = eval_text(u, ins->op1, host, sizeof host, "Opsock");
  if (rc < 0) return rc;
  int32_t port = 0;
  rc = eval_int(u, ins->op2, 0, &port);
  if (rc < 0) return rc;
  char name[5];
  rc = exe_chan_name(u, ins->op3, name, "Opsock");
  if (rc < 0) return rc;
  if (rc == 0) std::strcpy(name, kChanDftBoth);
  rc = clo_chan(name);
  if (rc < 0) return rc;
  if (host[0] != '\0' && port != 0) {
    rc = opn_chan(host, port, name, kSeqChanSocket);
    if (rc < 0) return rc;
  }
  return ins->next;
}

int seek_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  // First gives origin 0, Last gives 2, and any other value gives 1: the usual start, end and
  // current seek origins.
  int whence = ins->op1 == ST_FIRST ? 0 : ins->op1 == ST_LAST ? 2 : 1;
  int32_t offset = 0;
  int rc = eval_int(u, ins->op2, 0, &offset);
  if (rc < 0) return rc;
  char name[5];
  rc = exe_chan_name(u, ins->op3, name, "Seek");
  if (rc < 0) return rc;
  if (rc == 0) {
    // A relative seek of 0 is a flush in sk_chan, so without a name it goes to the write default;
    // any other seek goes to the read default, unless the read-write default is open.
    const char* dflt = fnd_chan(kChanDftBoth) != 0       ? kChanDftBoth
                       : whence == 1 && offset == 0 ? kChanDftWrite
                                                    : kChanDftRead;
    std::strcpy(name, dflt);
  }
  rc = sk_chan(name, whence, offset);
  return rc < 0 ? rc : ins->next;
}

int iomode_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0 || ins->op2 == 0) return seterr(E_INVALID, "Iomode");
  char name[5];
  int rc = exe_chan_name(u, ins->op2, name, "Iomode");
  if (rc < 0) return rc;
  EvalTemp t;
  rc = calchk(&t.v, u, ins->op1);
  if (rc < 0) return rc;
  // The value is evaluated before the lookup, so operand errors are raised even for a channel that
  // is not open.
  SeqChan* c = chn_find(name);
  if (c == nullptr) return ins->next;  // recorded (24) and passed over
  if (ins->op3 == SV_TMRIUM) {
    int32_t n = 0;
    // Only the low 8 bits of the encoding are kept, e.g. 258 is stored as 2; a failed integer
    // conversion clears its error and reports a type error instead.
    if (exintg(&t.v, &n) < 0) {
      raz_err();
      return seterr(E_TYPE, "Iomode");
    }
    c->enc = static_cast<uint8_t>(n & 0xFF);
    return ins->next;
  }
  if (ins->op3 != SV_TMRIFS && ins->op3 != SV_TMRIRS) return seterr(E_INVALID, "Iomode");
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "Iomode");
  const char16_t* s = t.v.text != nullptr ? t.v.text->text : u"";
  // Only the low byte of the first character is used; an empty text gives '\0'.
  char first = static_cast<char>(s[0] & 0xFF);
  if (ins->op3 == SV_TMRIFS) {
    c->fld_sep = first;
    c->fld_dft = 0;
  } else {
    c->rec_sep[0] = first;
    // The second byte is read only when the first character is not the terminator, so an empty
    // text never reads past its end; a one-character text gives a one-byte separator.
    c->rec_sep[1] = s[0] != u'\0' ? static_cast<char>(s[1] & 0xFF) : '\0';
    c->rec_dft = 0;
  }
  return ins->next;
}

}  // namespace tmr
