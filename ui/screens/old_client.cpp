// old_client.cpp - the screen driver of old clients (protocol level 1 and
// below) and the declaration of a page to such a client.
//
// The driver's operations (slots 0 to 14 of the driver table; slot 15, the
// designation encoder, is chosen by the start-up) send nothing and return 0
// from level 2: current clients learn a page through the client codes of
// pg_send. Code byte 0 unless stated.
//
//   slot 0   14/1/26  BE32 a | BE16 b | BE16 c | byte v
//   slot 1   14/1/81  BE32 a | BE16 b | BE16 c | text | 0 0 (code: window)
//   slot 2   14/1/29, 23 (+24 each entry), 25, 31, 32 or 30 (drv_decl)
//   slot 3   14/1/20  BE32 a | label | 0 12 BE16 help number, "" and the
//            help text; or 0 16 BE16 4 x label length 0 (code: window)
//   slot 4   14/1/21  BE32 a | BE16 b | BE16 c | 7 3 0 0 0 1 v 1 | text
//   slot 5   14/1/22  BE32 a | BE32 e | byte v | BE16 c | byte u | text
//   slot 6   14/1/27  BE32 a | BE16 b | BE16 c | 0
//   slot 7   14/4     designation | text
//   slot 8   14/73 (14/75 with numbers) | designation | help text; 14/72
//            (14/74) | designation | second help text
//   slot 9   14/3     designation | 1 | BE16 state + 1024, one a field
//   slot 10  14/1/37  BE32 a | BE16 c | BE16 d | byte v, then slot 12
//   slot 11  14/1/n   four BE16 | byte v | 0 0 (code: the box)
//   slot 12  14/2     BE32 a | BE32 a2 | BE16 c | BE16 d, then one byte
//   slot 13  14/1/28  BE32 a | text | empty text, then slot 12
//
// Old-client numbers of page p's objects: p x 65536 plus 6656 the page,
// 6656 + position a box, 20736 + position a text, 5120 + position a title,
// 7680 + position a field, 5376 + block number a block frame, 6913 the
// window node; a block's column (p x 256 + block number + 128) x 256 +
// column position.
//
// NOTES
// - An "L" format followed by a plain number names no local menu an old
//   client could be sent: it is declared as a text field (kind K), as a
//   current client would show it.
#include <cstring>
#include <string>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "ui/channel/channel.h"
#include "ui/formats/formats.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"
#include "ui/terminal/terminal.h"

namespace tmr {
namespace {

bool oc_old() { return cli_level() < 2; }

void oc_head(UiMsg* m, int op, int32_t a) {
  msg_start(m, 14, 1);
  msg_byte(m, op);
  msg_w32(m, a);
}

bool oc_protected(const char* fmt) { return std::strchr(fmt, 'P') != nullptr || std::strchr(fmt, 'p') != nullptr; }

int oc_number(const char* s) {
  int n = 0;
  while (*s >= '0' && *s <= '9' && n < 100000) n = n * 10 + (*s++ - '0');
  return n;
}

// Number of entries of local menu 0 (its title's length: one code a
// character), the title into `title`.
int oc_menu_size(char16_t* title) {
  char16_t codes[258] = {};
  lib_get(0, -1, title);
  lib_get(0, 0, codes);
  return stulen(codes);
}

int32_t oc_base(int page) { return static_cast<int32_t>(page) << 16; }

}  // namespace

int drv_value(int32_t a, int b, int c, int v) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 26, a);
  msg_w16(&m, b);
  msg_w16(&m, c);
  msg_byte(&m, v);
  return msg_send(&m, 0);
}

int drv_text(int32_t a, int b, int c, const char16_t* text) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 81, a);
  msg_w16(&m, b);
  msg_w16(&m, c);
  msg_wstr(&m, text);
  msg_w16(&m, 0);
  return msg_send(&m, win_cur());
}

int lst_menu(int slot, const char* after) {
  int c = after[0] == 'S' || after[0] == 'A' ? after[0] : 'L';
  const int n = oc_number(after[0] == 'S' || after[0] == 'A' ? after + 1 : after);
  const int32_t k = n + 256 * c;
  if (!oc_old()) return k;
  char16_t title[258] = {}, codes[258] = {};
  lib_get(slot, -1, title);
  lib_get(slot, 0, codes);
  const int count = stulen(codes);
  UiMsg m;
  oc_head(&m, 36, k);
  msg_byte(&m, count);
  msg_wstr(&m, title);
  int r = msg_send(&m, 0);
  for (int i = 1; r >= 0 && i <= count; ++i) {
    char16_t entry[258] = {};
    lib_get(slot, i, entry);
    msg_start(&m, 14, 66);
    msg_w32(&m, k);
    msg_byte(&m, i);
    msg_wstr(&m, entry);
    r = msg_send(&m, 0);
  }
  return r < 0 ? r : k;
}

int drv_decl(int32_t a, int* width, const char* format, const char* data, const char16_t* label,
             int type) {
  if (!oc_old()) return 0;
  const char* f = format;
  if (*f == '+' || *f == '/') ++f;
  if (*f == '-') {
    *width = 0;
    return 0;
  }
  const int given = *width;
  // The kind letter and what follows it: the options of the format (the
  // type's default options when it has none).
  char options[kDspMax + 1], picture[kDspMax + 1];
  dsp_split(options, picture, format, type);
  f = options;
  UiMsg m;
  int op;
  const char kind = *f;
  const bool plain_menu = kind == 'L' && f[1] >= '0' && f[1] <= '9';
  if (kind == 'L' && f[1] == 'O') {
    op = 29;
    const int w = given > 0 ? given : 4 * dsp_width(format, type) + 8;
    oc_head(&m, op, a);
    msg_byte(&m, 0);
    msg_byte(&m, 8);
    msg_w16(&m, w);
    msg_byte(&m, 1 + (oc_protected(f) ? 8 : 0));
    msg_wstr(&m, label);
    *width = w;
  } else if (kind == 'L' && (f[1] == 'R' || f[1] == 'r')) {
    op = 23;
    if (lib_mess(0, oc_number(f + 2), false) < 0) raz_err();
    char16_t title[258] = {};
    const int n = oc_menu_size(title);
    oc_head(&m, op, a);
    const int w = given;
    if (f[1] == 'R') {
      msg_w16(&m, 8 * n);
      msg_w16(&m, w);
    } else {
      msg_byte(&m, 0);
      msg_byte(&m, 8);
      msg_w16(&m, n * w);
    }
    msg_byte(&m, (f[1] == 'R' ? 4 : 5) + (oc_protected(f) ? 128 : 0));
    msg_byte(&m, n);
    int r = msg_send(&m, 0);
    for (int i = 1; r >= 0 && i <= n; ++i) {
      char16_t entry[258] = {};
      lib_get(0, i, entry);
      oc_head(&m, 24, a);
      msg_byte(&m, i);
      msg_wstr(&m, entry);
      r = msg_send(&m, 0);
    }
    return r < 0 ? r : op;
  } else if (kind == 'L' && !plain_menu) {
    op = 25;
    if ((f[1] == 'S' || f[1] == 'A') && lib_mess(0, oc_number(f + 2), f[1] == 'A') < 0) raz_err();
    const int k = lst_menu(0, f + 1);
    if (k < 0) return k;
    const int w = given > 0 ? given : 4 * dsp_width(format, type);
    oc_head(&m, op, a);
    msg_byte(&m, 0);
    msg_byte(&m, 8);
    msg_w16(&m, w);
    msg_byte(&m, 2 + (oc_protected(f) ? 8 : 0));
    msg_w16(&m, k);
    *width = w;
  } else if (kind == 'p') {
    op = 31;
    const int w = given > 0 ? given : 4 * dsp_width(("N" + std::string(data)).c_str(), type) + 8;
    oc_head(&m, op, a);
    msg_byte(&m, 0);
    msg_byte(&m, 8);
    msg_w16(&m, w);
    msg_byte(&m, w > 0 ? 400 / w : 0);
    *width = w;
  } else if (kind == 'i') {
    const char* slash = std::strchr(data, '/');
    if (slash == nullptr) return 0;
    op = 32;
    oc_head(&m, op, a);
    msg_w16(&m, given > 0 ? given : oc_number(data));
    msg_w16(&m, given > 0 ? given : oc_number(slash + 1));
    msg_byte(&m, f[1] == '\0' ? 1 : 0);
  } else {
    op = 30;
    const int w = given > 0 ? given : 4 * dsp_width(format, type);
    oc_head(&m, op, a);
    msg_byte(&m, 0);
    msg_byte(&m, 8);
    msg_w16(&m, w);
    msg_byte(&m, kind == 'N' ? 0 : 4);
    msg_byte(&m, 1);
    msg_str(&m, data);
    *width = w;
  }
  int r = msg_send(&m, 0);
  return r < 0 ? r : op;
}

int drv_label(int32_t a, const char16_t* label, const char16_t* help, int help_no) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 20, a);
  msg_wstr(&m, label);
  msg_byte(&m, 0);
  if (help != nullptr) {
    msg_byte(&m, 12);
    msg_w16(&m, help_no);
    msg_str(&m, "");
    msg_wstr(&m, help);
    return msg_send(&m, 0);
  }
  msg_byte(&m, 16);
  msg_w16(&m, 4 * stulen(label));
  msg_byte(&m, 0);
  return msg_send(&m, win_cur());
}

int drv_desigtext(const FieldDesig* d, const char16_t* text) {
  if (!oc_old()) return 0;
  UiMsg m;
  msg_start(&m, 14, 4);
  msg_desig(&m, d);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

int cli_formula(int w, const char* text) {
  if (oc_old()) {
    UiMsg m;
    msg_start(&m, 14, 1);
    msg_byte(&m, 39);
    msg_str(&m, text);
    return msg_send(&m, w);
  }
  FieldDesig d = win_desig(w);
  std::u16string wide(std::strlen(text) + 1, u'\0');
  atostu(wide.data(), text, static_cast<int>(wide.size()));
  return cli_ltext(&d, u"&FORMULA", u"", u"", wide.c_str());
}

int cli_field(int w, const char* t1, const char* t2, const char16_t* t3, int number, const char16_t* t4,
              const char16_t* t5) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 40);
  if (!oc_old()) {
    FieldDesig d = win_desig(w);
    msg_desig(&m, &d);
  }
  msg_str(&m, t1);
  msg_str(&m, t2);
  msg_wstr(&m, t3);
  msg_w16(&m, number);
  msg_wstr(&m, t4);
  msg_wstr(&m, t5);
  return msg_send(&m, w);
}

int drv_frame(int32_t a, int b, int c, const char* text, int v) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 21, a);
  msg_w16(&m, b);
  msg_w16(&m, c);
  for (int x : {7, 3, 0, 0, 0, 1, v, 1}) msg_byte(&m, x);
  msg_str(&m, text);
  return msg_send(&m, 0);
}

int drv_field2(int32_t a, int32_t e, int c, int v, const char16_t* text, int u) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 22, a);
  msg_w32(&m, e);
  msg_byte(&m, v);
  msg_w16(&m, c);
  msg_byte(&m, u);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

int drv_clear(int32_t a, int b, int c) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 27, a);
  msg_w16(&m, b);
  msg_w16(&m, c);
  msg_byte(&m, 0);
  return msg_send(&m, 0);
}

int drv_window(int code, int op, int v, const int32_t geom[4]) {
  if (!oc_old()) return 0;
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, op);
  for (int i = 0; i < 4; ++i) msg_w16(&m, geom[i]);
  msg_byte(&m, v);
  msg_w16(&m, 0);
  return msg_send(&m, code);
}

int fld_msg33(int32_t number, int x, int y, int v) {
  UiMsg m;
  oc_head(&m, 33, number);
  msg_w16(&m, x);
  msg_w16(&m, y);
  msg_byte(&m, v);
  return msg_send(&m, 0);
}

int fld_msg34(int32_t number, int v, const char16_t* text, int type, int length) {
  UiMsg m;
  oc_head(&m, 34, number);
  msg_byte(&m, v);
  const bool numeric = (type >= 300 && type <= 305) || type == 307;
  msg_w16(&m, numeric ? 32 : 4 * length);
  msg_byte(&m, type & 0xff);
  msg_byte(&m, 0);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

int drv_helps(const char16_t* help, const char16_t* help2, const FieldDesig* d) {
  if (!oc_old()) return 0;
  const bool numbers = d->number != 0 || d->second != 0;
  const char16_t* texts[2] = {help, help2};
  for (int k = 0; k < 2; ++k) {
    if (texts[k] == nullptr || texts[k][0] == 0) continue;
    UiMsg m;
    msg_start(&m, 14, k == 0 ? (numbers ? 75 : 73) : (numbers ? 74 : 72));
    msg_desig(&m, d);
    msg_wstr(&m, texts[k]);
    int r = msg_send(&m, 0);
    if (r < 0) return r;
  }
  return 0;
}

int drv_states(const FieldDesig* d, const int* states, int n) {
  if (!oc_old()) return 0;
  for (int i = 0; i < n; ++i) {
    UiMsg m;
    msg_start(&m, 14, 3);
    msg_desig(&m, &d[i]);
    msg_byte(&m, 1);
    msg_w16(&m, states[i] + 1024);
    int r = msg_send(&m, 0);
    if (r < 0) return r;
  }
  return 0;
}

int drv_cursorfield(int32_t g, int32_t a, int v, int c, int d) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 37, a);
  msg_w16(&m, c);
  msg_w16(&m, d);
  msg_byte(&m, v);
  int r = msg_send(&m, 0);
  return r < 0 ? r : drv_cursor(g, a, 0, 0);
}

int drv_labeltext(int32_t g, int32_t a, const char16_t* text) {
  if (!oc_old()) return 0;
  UiMsg m;
  oc_head(&m, 28, a);
  msg_wstr(&m, text);
  msg_wstr(&m, u"");
  int r = msg_send(&m, 0);
  return r < 0 ? r : drv_cursor(g, a, 0, 0);
}

namespace {

// The text of expression `node` of the page's screen (the first 255
// characters) into out; false when it is absent, fails or is not a text.
bool oc_text(ScreenPage* p, int node, char16_t out[256]) {
  out[0] = 0;
  if (node == 0) return false;
  EvalTemp t;
  if (calchk(&t.v, &p->unit, node) < 0) {
    raz_err();
    return false;
  }
  if (t.v.type != VT_LONGTEXT || t.v.text == nullptr || wst_len(t.v.text) == 0) return false;
  const int n = wst_len(t.v.text) < 255 ? wst_len(t.v.text) : 255;
  std::memcpy(out, wst_buf(t.v.text), sizeof(char16_t) * static_cast<size_t>(n));
  out[n] = 0;
  return true;
}

// For every field and every block column of a page: the expression pair of
// its declaration (help text, designation text) and its designation; the
// function gets what it asks for (`second`: the designation text, else
// the help text).
int oc_pairs(int page, bool second, int (*fn)(const FieldDesig* d, const char16_t* text)) {
  ScreenPage* p = pg_at(page);
  if (!oc_old() || p == nullptr || pg_get(page) == 0 || p->desigs == nullptr) return 0;
  char16_t text[256];
  auto pair_text = [p, second, &text](int node) {
    const ExprNode* n = node != 0 ? gtep(&p->unit, node) : nullptr;
    const ExprNode* pair = n != nullptr && n->vtype != 0 ? gtep(&p->unit, n->vtype) : nullptr;
    return pair != nullptr && oc_text(p, second ? pair->second : pair->first, text);
  };
  for (int f = 0; f < p->nfields; ++f) {
    PageField& fd = p->fields[f];
    PageBlock* b = fld_block(p, &fd);
    if (b == nullptr) {
      if (!pair_text(fd.node)) continue;
      const FieldDesig d = fld_desig(p, nullptr, &fd);
      int r = fn(&d, text);
      if (r < 0) return r;
      continue;
    }
    const int16_t row = b->cur_row;
    const uint8_t col = b->cur_col;
    int r = 0;
    for (int c = 0; c < b->ncols && r >= 0; ++c) {
      if (!pair_text(b->cols[c].node)) continue;
      b->cur_row = 0;
      b->cur_col = static_cast<uint8_t>(c + 1);
      const FieldDesig d = fld_desig(p, b, &fd);
      r = fn(&d, text);
    }
    b->cur_row = row;
    b->cur_col = col;
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

int pg_helps(int page) {
  return oc_pairs(page, false, [](const FieldDesig* d, const char16_t* text) { return drv_helps(text, nullptr, d); });
}

int pg_desigs(int page) {
  return oc_pairs(page, true, [](const FieldDesig* d, const char16_t* text) { return drv_desigtext(d, text); });
}

int drv_cursor(int32_t a, int32_t a2, int c, int d) {
  if (!oc_old()) return 0;
  UiMsg m;
  msg_start(&m, 14, 2);
  msg_w32(&m, a);
  msg_w32(&m, a2);
  msg_w16(&m, c);
  msg_w16(&m, d);
  int r = msg_send(&m, 0);
  return r < 0 ? r : cli_rdbyte();
}

int fn_rat(ScreenPage* p, int entry, int32_t object, int line, int col, char* name_out) {
  if (p == nullptr || entry < 0 || entry >= p->nold) return seterr(E_INVALID, "FN_RAT");
  OldEntry& e = p->olds[entry];
  const size_t len = std::strlen(e.name);
  if (len > 11) return seterr(E_NOMEM, "FN_RAT");
  int b = drv_cursor(e.number, object, line, col);
  if (b < 0) return b;
  if (b != 0) {
    e.name[len] = static_cast<char>(b);
    e.name[len + 1] = '\0';
  }
  if (name_out != nullptr) scr_copy(name_out, kCodeLen, e.name);
  return b;
}

namespace {

int oc_declare(ScreenPage* p, int page);

}  // namespace

// The page's zone is locked once built: unlocked while its declaration
// reads the screen and fills the old-client table.
int pg_decl0(int page) {
  if (!oc_old()) return 0;
  ScreenPage* p = pg_at(page);
  if (p == nullptr || p->number == 0) return 0;
  int r = tmg_unlock(p->zone);
  if (r < 0) return r;
  r = oc_declare(p, page);
  const int l = tmg_lock(p->zone);
  return r < 0 ? r : l < 0 ? l : 0;
}

namespace {

int oc_declare(ScreenPage* p, int page) {
  ScreenImage img{};
  int r = scr_read(&p->unit, p->zone, &img);
  if (r < 0) return r;
  const int32_t base = oc_base(page);
  const int lig = scr_sv().tmrlig;
  // Room for every entry: the page, its boxes, texts, fields, columns and
  // window node.
  const int count = 2 + img.box_count + img.text_count + p->nfields + img.column_count;
  // The count is the same at every declaration of the page.
  if (p->olds == nullptr) p->olds = zalloc<OldEntry>(p->zone, count);
  if (p->olds == nullptr) {
    scr_free(p->zone, &img);
    return scr_memerr("pg_decl0");
  }
  p->nold = 0;
  auto add = [p, count](int32_t number, const char* name) {
    if (p->nold >= count) return count - 1;  // never: the count covers them all
    OldEntry& e = p->olds[p->nold++];
    e.number = number;
    scr_copy(e.name, sizeof e.name, name);
    return p->nold - 1;
  };
  CodeUnit* u = &p->unit;
  auto at = [u](const ScrPair& pr, int which) {
    int32_t v = 0;
    const int node = which == 0 ? pr.first : pr.second;
    if (node != 0 && calint(u, node, &v) < 0) {
      raz_err();
      v = 0;
    }
    return static_cast<int>(v);
  };
  // The window: the page itself, at the position of its own box.
  add(base + 6656, "");
  if (img.box_count > 0) r = drv_value(base + 6656, at(img.boxes[0].pos, 0), at(img.boxes[0].pos, 1), p->box);
  for (int i = 1; r >= 0 && i < img.box_count; ++i) {
    const int32_t n = base + 6656 + i;
    const int line = at(img.boxes[i].pos, 0), col = at(img.boxes[i].pos, 1);
    r = drv_value(n, line, col, 0);
    if (r >= 0) r = fn_rat(p, add(n, ""), n, line, col, nullptr);
  }
  int texts = 0, titles = 0;
  for (int i = 0; r >= 0 && i < img.text_count; ++i) {
    const ScrText& t = img.texts[i];
    EvalTemp v;
    std::u16string text;
    if (calchk(&v.v, u, t.text) < 0) {
      raz_err();
    } else if (v.v.type == VT_LONGTEXT && v.v.text != nullptr) {
      text.assign(wst_buf(v.v.text), static_cast<size_t>(wst_len(v.v.text)));
    }
    if (t.code == kScrSizedText) {
      const int32_t n = base + 20736 + ++texts;
      add(n, "");
      r = drv_text(n, at(t.pos, 0), at(t.pos, 1), text.c_str());
    } else {
      const int32_t n = base + 5120 + ++titles;
      add(n, "");
      r = drv_label(n, text.c_str(), nullptr, 0);
    }
  }
  int plain = 0;
  for (int f = 0; r >= 0 && f < p->nfields; ++f) {
    PageField& fd = p->fields[f];
    PageBlock* b = fld_block(p, &fd);
    if (b == nullptr) {
      const int32_t n = base + 7680 + ++plain;
      std::string name = fd.pv != nullptr ? fd.pv->name : "";
      if (fd.pv != nullptr && fd.pv->dim > 1) name += std::to_string(fd.occ);
      const int type = fd.pv != nullptr && fd.pv->var != nullptr ? fd.pv->var->type : static_cast<int>(VT_TEXTZ);
      int w = 0;
      r = drv_decl(n, &w, fd.format, "", u"", type);
      if (r < 0) break;
      fd.kind = static_cast<uint8_t>(r);
      scr_copy(fd.code, sizeof fd.code, name.c_str());
      add(n, fd.code);
      continue;
    }
    fd.kind = kKindBlockField;
    const int bn = fd.block;
    const bool whole = std::strchr(fd.format, 'T') != nullptr;
    b->per_page = static_cast<int16_t>(lig > 0 && !whole && lig < b->capacity ? lig : b->capacity);
    scr_copy(b->code, sizeof b->code, b->name);
    const int32_t frame = base + 5376 + bn;
    r = drv_frame(frame, fd.line, fd.col, b->name, b->per_page);
    for (int c = 0; r >= 0 && c < b->ncols; ++c) {
      PageColumn& pc = b->cols[c];
      const int32_t n = (static_cast<int32_t>(page) * 256 + bn + 128) * 256 + pc.pos;
      const int type = pc.pv != nullptr && pc.pv->var != nullptr ? pc.pv->var->type : static_cast<int>(VT_TEXTZ);
      int w = 0;
      r = drv_decl(n, &w, pc.format, "", u"", type);
      char16_t title[kVarNameLen + 1] = {};
      atostu(title, pc.pv != nullptr ? pc.pv->name : "", kVarNameLen + 1);
      if (r >= 0) r = drv_field2(n, frame, w, pc.pos, title, kKindBlockField);
      pc.old_code = pc.pos;
      add(n, pc.pv != nullptr ? pc.pv->name : "");
    }
  }
  if (r >= 0 && img.folder != 0) {
    add(base + 6913, "");
    r = drv_clear(base + 6913, at(img.folder_pos, 0), at(img.folder_pos, 1));
  }
  scr_free(p->zone, &img);
  return r < 0 ? r : 0;
}

}  // namespace
}  // namespace tmr
