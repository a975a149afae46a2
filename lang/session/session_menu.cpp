// session_menu.cpp - menus on the client: Additm and Addmen build them,
// Men shows one and runs the ITM_MENU event for each chosen item; tmrpam
// gives the last answer's value.
//
// Menu item message (14/1 with a third byte):
//
//   14 | 1 | kind (0x61 item <= 2048, else 0x60)
//   | position (4, BE) and menu (2, BE): protocol 2 and above
//   | key (4, BE) | level (24 Additm, 16 Addmen) | item + 1024 (2, BE)
//   | text (WireString) | X (2, BE) | two empty texts below protocol 2
//
//   Additm: key = P x 65536 + M + 0x6100, item = N
//   Addmen: key = N,                        item = 0
//   position = P x 65536 + 0x6300 when P < 256, else P
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

TypedValue g_pam;  // the last menu answer value

constexpr int kMenuEvent = 9;  // ITM_MENU
constexpr int kItemBase = 1024;
constexpr int kMenuYield = 2048;


// The menu answer value becomes the text of `bytes` UTF-8 bytes.
void set_pam(const char* bytes, int n) {
  char16_t text[1024];
  if (u8ntow(text, bytes, n, 1024) < 0) {
    raz_err();
    return;
  }
  if (val_text(&g_pam, kValTextRoom) < 0 || wst_set(g_pam.text, text) < 0) return;
  g_pam.type = VT_LONGTEXT;
}

// Waits for the client's menu answer: the item chosen (>= 0) or a
// negative error.
int men_ans(int chan) {
  const SessionServices& s = ses_services();
  if (s.cli_dlg == nullptr || s.zon_msg == nullptr) return seterr(E_NOTAVAIL, "cli_dlg");
  int level = chnver(chan);
  int last = 0;
  for (;;) {
    uint8_t msg[64];
    uint8_t desig[18] = {};
    int len = 0;
    if (!((last == 53 || last == 54) && level <= 7)) len = s.zon_msg(msg, sizeof msg, desig);
    EvalTemp value;
    uint8_t answer[1024];
    int code = s.cli_dlg(msg, len, &value.v, desig, answer, sizeof answer);
    if (code < 0) return code;
    last = code;
    if (level > 2) {
      int n = wire_get16u(answer);
      if (code == 53 || code == 54) {
        if (s.exe_wsreq != nullptr) s.exe_wsreq(code, answer + 2, n);
        raz_err();
        continue;
      }
      if (n >= 2 && n <= static_cast<int>(sizeof answer) - 2) {
        code = wire_get16u(answer + 2) - kItemBase;
        set_pam(reinterpret_cast<const char*>(answer + 4), n - 2);
      }
    }
    if (code >= kMenuYield) return code - kMenuYield;
  }
}

}  // namespace

int men_item(uint8_t* buf, int room, int level, int addmen, int32_t n, int32_t x, int32_t p,
             int32_t m, const char* text) {
  if (room < 24) return seterr(E_BOUNDS, "men_item");
  int32_t item = addmen ? 0 : n;
  int32_t key = addmen ? n : p * 65536 + m + 0x6100;
  int32_t position = p < 256 ? p * 65536 + 0x6300 : p;
  int k = 0;
  buf[k++] = 14;
  buf[k++] = 1;
  buf[k++] = item <= 2048 ? 0x61 : 0x60;
  if (level >= 2) {
    wire_put32(buf + k, position);
    wire_put16(buf + k + 4, m);
    k += 6;
  }
  wire_put32(buf + k, key);
  k += 4;
  buf[k++] = addmen ? 16 : 24;
  wire_put16(buf + k, item + kItemBase);
  k += 2;
  int tail = 2 + (level < 2 ? 8 : 0);
  int used = put_str(buf + k, room - k - tail, text);
  if (used == 0) return seterr(E_BOUNDS, "men_item");
  k += used;
  wire_put16(buf + k, x);
  k += 2;
  if (level < 2) {
    static const uint8_t kEmpty[] = {0, 2, 0, 0, 0, 2, 0, 0};
    std::memcpy(buf + k, kEmpty, sizeof kEmpty);
    k += sizeof kEmpty;
  }
  return k;
}

int additm_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  bool addmen = ins->opcode == ST_ADDMEN;
  const char* stmt = kw_name(KW_STATEMENT, ins->opcode);
  if (ins->op1 == 0 || ins->op2 == 0 || ins->op3 == 0 || ins->variant == 0)
    return seterr(E_SYNTAX, stmt);
  char text[256];
  int r = ses_text(u, ins->op1, text, sizeof text, stmt);
  if (r < 0) return r;
  int32_t n = 0, x = 0, p = 0, m = 0;
  r = calint(u, ins->op2, &n);
  if (r < 0) return r;
  int second = gtep(u, ins->op2) != nullptr ? gtep(u, ins->op2)->next : 0;
  if (second != 0 && (r = calint(u, second, &x)) < 0) return r;
  if ((r = calint(u, ins->op3, &p)) < 0) return r;
  if ((r = calint(u, ins->variant, &m)) < 0) return r;
  int chan = ses_chan();
  if (chan < 0) return seterr(E_CHANNEL, stmt);
  uint8_t msg[600];
  int len = men_item(msg, sizeof msg, chnver(chan), addmen, n, x, p, m, text);
  if (len < 0) return len;
  if ((r = w_req(chan, 0, msg, len)) < 0) return r;
  int32_t position = p < 256 ? p * 65536 + 0x6300 : p;
  int32_t key = addmen ? n : p * 65536 + m + 0x6100;
  if (ses_services().menu_hook != nullptr) {
    r = ses_services().menu_hook(position, key, m);
    if (r < 0) return r;
  }
  return ins->next;
}

int men_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  int next = ins->next;
  const char* stmt = kw_name(KW_STATEMENT, ST_MEN);
  char text[256];
  int r = ins->op1 == 0 ? seterr(E_SYNTAX, stmt) : ses_text(u, ins->op1, text, sizeof text, stmt);
  int chan = ses_chan();
  if (r >= 0 && chan < 0) r = seterr(E_CHANNEL, stmt);
  if (r >= 0) {
    uint8_t msg[300] = {14, 1, 98};
    int used = put_str(msg + 3, 4 + 253 + 1, text);
    r = w_req(chan, 0, msg, 3 + used);
  }
  if (r < 0) {
    ses_show(-r);
    return next;
  }
  const SessionServices& s = ses_services();
  char title[sizeof sv_titre];
  std::memcpy(title, sv_titre, sizeof title);
  uint8_t boxes[64] = {};
  if (s.box_list != nullptr) s.box_list(boxes);
  for (;;) {
    int choice = men_ans(chan);
    if (choice < 0) {
      ses_show(-choice);
      return next;
    }
    sv_menchoix = static_cast<int16_t>(choice);
    if (choice == 0) return next;
    int r = run_evt(nullptr, kMenuEvent);
    std::memcpy(sv_titre, title, sizeof title);
    if (s.box_restore != nullptr) s.box_restore(boxes);
    if (r < 0) aff_err(-r);
  }
}

int tmrpam_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  (void)u;
  (void)n;
  if (g_pam.type == 0) {
    v->type = 0;
    return 0;
  }
  return cpyval(v, &g_pam);
}

TypedValue* ses_pam() { return &g_pam; }

}  // namespace tmr
