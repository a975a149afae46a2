// screen_messages.cpp - the messages that show a page: designations, field
// values and states, block scrolling and modes, function-key labels, and
// the page's display without events.
//
//   17/70  code byte: box | (level < 2) kind byte | designation | value
//          (WireValue, fixed form; an empty value: 0 0)
//   17/71  | designation | BE32 length + 6 | type byte | 4 | BE32 length |
//          data (UTF-8 for a text)
//   14/31  | (level < 2) kind byte | designation | state byte
//   14/10, 14/11  | designation of the block | BE16 first row | BE16 count
//   14/38  | designation | mode | (level >= 4) BE16 rows
//   17/21  | designation (box pages)
//   14/1/94  | flag (88 first, 24 others; 64 none) | BE16 key + 1024 |
//          label | BE16 0 | empty text; code byte: running count
#include <cstring>
#include <string>

#include "core/text/text.h"
#include "core/wire/wire.h"
#include "lang/eval/eval.h"
#include "ui/channel/channel.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

// Builds and sends the client messages that show a page, with two ways of naming a field chosen by
// client level. At level 2 or above, a designation is the page prefix's two bytes plus a two-byte
// code that pg_send sets. Below that level, it is the prefix text followed by the field's or
// block's code text, and several messages carry an extra kind byte. Change set 3 marks occurrences
// the client already has and set 1 marks empty ones; blk_scroll keeps in known how many block rows
// the client holds.
constexpr int kLevelCurrent = 2;

bool current() { return cli_level() >= kLevelCurrent; }

// Writes bytes 2 and 3, just after the two prefix bytes that the caller has copied.
void put_code(char* text, const char* code) {
  text[2] = code[0];
  text[3] = code[1];
}

// An old client's kind byte is 2 when the designation has a row number (a block cell) and 1
// otherwise.
int kind_byte(const FieldDesig& d) { return d.number != 0 ? 2 : 1; }

const PageField* block_field(const PageBlock* b) {
  ScreenPage* p = pg_at(b->page);
  return p != nullptr && b->field >= 1 && b->field <= p->nfields ? &p->fields[b->field - 1] : nullptr;
}

void set_be16(char* code, int v) {
  code[0] = static_cast<char>(v >> 8 & 0xff);
  code[1] = static_cast<char>(v & 0xff);
}

}  // namespace

FieldDesig fld_desig(const ScreenPage* p, const PageBlock* b, const PageField* f) {
  FieldDesig d{};
  if (p == nullptr || p->desigs == nullptr) return d;
  const FieldDesig& prefix = p->desigs[0];
  if (current()) {
    d.text[0] = prefix.text[0];
    d.text[1] = prefix.text[1];
    if (b != nullptr) {
      // When cur_col is out of range, the block's field code is used instead; with neither, the
      // code is two zero bytes.
      const PageColumn* c = b->cur_col >= 1 && b->cur_col <= b->ncols ? &b->cols[b->cur_col - 1] : nullptr;
      const PageField* bf = block_field(b);
      put_code(d.text, c != nullptr ? c->code : bf != nullptr ? bf->code : "\0");
      d.number = b->cur_row;
      d.second = b->cur_col;
    } else if (f != nullptr) {
      put_code(d.text, f->code);
    }
    return d;
  }
  // An old-level page with an empty prefix gets an empty designation.
  if (prefix.text[0] == '\0') return d;
  scr_copy(d.text, sizeof d.text, prefix.text);
  const size_t at = std::strlen(d.text);
  if (b != nullptr) {
    scr_copy(d.text + at, sizeof d.text - at, b->code);
    const PageColumn* c = b->cur_col >= 1 && b->cur_col <= b->ncols ? &b->cols[b->cur_col - 1] : nullptr;
    d.number = b->cur_row;
    // At the old level, the second number is the column's old_code, or cur_col when there is no
    // such column.
    d.second = c != nullptr ? c->old_code : b->cur_col;
  } else if (f != nullptr) {
    scr_copy(d.text + at, sizeof d.text - at, f->code);
  }
  return d;
}

FieldDesig blk_desig(const PageBlock* b) {
  FieldDesig d{};
  ScreenPage* p = pg_at(b->page);
  if (p == nullptr || p->desigs == nullptr) return d;
  d.text[0] = p->desigs[0].text[0];
  d.text[1] = p->desigs[0].text[1];
  if (current()) {
    put_code(d.text, b->code);
  } else if (d.text[0] != '\0') {
    const size_t at = std::strlen(d.text);
    scr_copy(d.text + at, sizeof d.text - at, b->code);
  }
  return d;
}

int fld_value(InputCtx* ctx, TypedValue* value, int force) {
  ScreenPage* p = pg_at(ctx->page);
  PageField* f = ctx->field;
  if (p == nullptr || f == nullptr) return 0;
  PageBlock* b = ctx->block;
  // In a block, the value is the cell at cur_row and cur_col, and occ is the 0-based row.
  const PageVar* pv = b != nullptr ? b->cols[b->cur_col - 1].pv : f->pv;
  const int occ = b != nullptr ? b->cur_row - 1 : f->occ;
  if (!current() && f->kind == 0) return 0;
  // A plain field that is already sent is skipped unless force is set, while block cells are
  // always sent. After a successful send, set 3 marks the occurrence as sent.
  if (force == 0 && b == nullptr && chk_bit(pv, 3, occ) != 0) return 0;
  int r = fld_sendval(p, b, f, value, ctx->box);
  if (r < 0) return r;
  return chav(3, pv, occ, true);
}

int fld_sendval(const ScreenPage* p, const PageBlock* b, const PageField* f, TypedValue* value, int box) {
  if (!current() && f->kind == 0) return 0;
  FieldDesig d = fld_desig(p, b, f);
  UiMsg m;
  // A long text over 255 characters, or any binary value, goes as 17/71 with its data queued after
  // the message.
  const bool large = value != nullptr &&
                     ((value->type == VT_LONGTEXT && value->text != nullptr && wst_len(value->text) > 255) ||
                      value->type == VT_BINARY);
  int r;
  if (large) {
    // The data after the message, outside it: a long text as UTF-8.
    const int type = value->type;
    const void* data;
    int n;
    std::string utf8;
    if (type == VT_BINARY) {
      data = value->binary;
      n = value->integer > 0 && value->binary != nullptr ? value->integer : 0;
    } else {
      const int len = wst_len(value->text);
      // The buffer gives three bytes per UTF-16 unit plus one, which is room for any UTF-8 result.
      utf8.resize(static_cast<size_t>(3 * len + 1));
      n = wtou8(utf8.data(), wst_buf(value->text), static_cast<int>(utf8.size()), nullptr);
      data = utf8.data();
    }
    msg_start(&m, 17, 71);
    msg_desig(&m, &d);
    uint8_t head[10];
    // The outer length counts the type byte, the byte 4 and the inner BE32: for n = 300 it is 306.
    wire_put32(head, n + 6);
    head[4] = static_cast<uint8_t>(type - 256);
    head[5] = 4;
    wire_put32(head + 6, n);
    const int c = cli_chan();
    r = w_msg(c, box, m.n, m.b);
    if (r >= 0) r = w_qraw(c, head, sizeof head);
    if (r >= 0 && n > 0) r = w_qraw(c, data, n);
    // The data is only queued by w_qraw, and run_srv comes after it.
    if (r >= 0) r = run_srv(c);
  } else {
    msg_start(&m, 17, 70);
    // For old clients, a block cell gets kind 22 and a plain field gets the field's own kind.
    if (!current()) msg_byte(&m, b != nullptr ? 22 : f->kind);
    msg_desig(&m, &d);
    if (value == nullptr || value->type == VT_EMPTY) {
      msg_w16(&m, 0);
    } else {
      int n = pk_val(m.b + m.n, kUiMsgRoom - m.n, value, 0);
      if (n < 0) return n;
      m.n += n;
    }
    r = msg_send(&m, box);
  }
  return r < 0 ? r : 0;
}

int fld_state31(const ScreenPage* p, const PageField* f, const PageBlock* b, int state) {
  FieldDesig d = fld_desig(p, b, f);
  UiMsg m;
  msg_start(&m, 14, 31);
  if (!current()) msg_byte(&m, kind_byte(d));
  msg_desig(&m, &d);
  msg_byte(&m, state);
  return msg_send(&m, 0);
}

int fld_state68(const FieldDesig* d, int state) {
  UiMsg m;
  // An old client with a second number in the designation gets code 69 instead of 68.
  msg_start(&m, 14, !current() && d->second != 0 ? 69 : 68);
  msg_desig(&m, d);
  msg_byte(&m, state);
  return msg_send(&m, 0);
}

int fld_text67(const FieldDesig* d, const char* text) {
  UiMsg m;
  msg_start(&m, 14, 67);
  if (!current()) msg_byte(&m, kind_byte(*d));
  msg_desig(&m, d);
  msg_str(&m, text);
  return msg_send(&m, 0);
}

namespace {

int scroll_msg(const PageBlock* b, int kind, int first, int count) {
  FieldDesig d = blk_desig(b);
  UiMsg m;
  msg_start(&m, 14, kind);
  msg_desig(&m, &d);
  msg_w16(&m, first);
  msg_w16(&m, count);
  return msg_send(&m, 0);
}

}  // namespace

int blk_scroll(PageBlock* b, int kind, int first, int count) {
  int r = 0;
  if (kind == 10) {
    // Only rows the client knows are removed from it (none of a block it
    // was never shown).
    if (count > b->known - first + 1) count = b->known - first + 1;
    // For example, with known 5 and first 4, a count of 10 is cut to 2 and known drops to 3. If
    // the block was full (capacity 5), a 14/11 of row 5 goes out first.
    if (count <= 0) return b->known;
    if (b->known == b->capacity) r = scroll_msg(b, 11, b->known, 1);
    if (r < 0) return r;
    b->known = static_cast<int16_t>(b->known - count);
  } else if (kind == 11) {
    // Rows that fill the block: the count is cut to the room left and the
    // client's row past the known ones is removed first (14/10); without
    // it a cut count sends one row less. Below the capacity the rows are
    // only added.
    bool cut = false, sent = false;
    // With capacity 10, known 8, count 5 and first 9: the count is cut to 2, a 14/10 for row 9 is
    // sent, first becomes 8, and known becomes 10. With known 0 and count 12, nothing is removed,
    // so 14/11 carries 9 rows.
    if (b->known + count >= b->capacity) {
      cut = count != b->capacity - b->known;
      count = b->capacity - b->known;
      if (count > 0 && b->known > 0 && first < b->capacity) {
        r = scroll_msg(b, 10, b->known + 1, 1);
        if (r < 0) return r;
        sent = true;
        if (first > b->known) first = b->known;
      }
    }
    b->known = static_cast<int16_t>(b->known + count);
    if (cut && !sent) --count;
  }
  if (count > 0) {
    r = scroll_msg(b, kind, first, count);
    if (r < 0) return r;
  }
  return b->known;
}

int blk_mode(InputCtx* ctx, PageBlock* b, int mode) {
  const bool box_page = ctx != nullptr && ctx->box_page;
  // entries counts nested mode changes. A message goes only at the outermost level, for modes 0 to
  // 2, or when mode 1 leaves the last entry. Box pages send nothing for mode 1.
  const bool send = (mode >= 0 && mode <= 2 && b->entries == 0) || (mode == 1 && b->entries == 1);
  if (send && !(box_page && mode == 1)) {
    FieldDesig d = blk_desig(b);
    UiMsg m;
    msg_start(&m, box_page ? 17 : 14, box_page ? 21 : 38);
    msg_desig(&m, &d);
    if (!box_page) {
      // Below level 4 only the mode byte is sent. Mode 3 sends filled minus per_page. When all
      // rows fit or range_end is set, filled is sent. Otherwise mode 0 becomes 2 and per_page is
      // sent.
      if (cli_level() < 4) {
        msg_byte(&m, mode);
      } else if (mode == 3) {
        msg_byte(&m, mode);
        msg_w16(&m, b->filled - b->per_page);
      } else if (b->per_page >= b->filled || b->range_end != 0) {
        msg_byte(&m, mode);
        msg_w16(&m, b->filled);
      } else {
        msg_byte(&m, mode == 0 ? 2 : mode);
        msg_w16(&m, b->per_page);
      }
    }
    int r = msg_send(&m, 0);
    if (r < 0) return r;
  }
  if (mode == 1) {
    if (b->entries > 0) --b->entries;
  } else {
    ++b->entries;
  }
  // The rows up to cur_row are made known to the client.
  if (b->cur_row > b->known) {
    int r = blk_scroll(b, 11, b->known + 1, b->cur_row - b->known);
    if (r < 0) return r;
  }
  return 0;
}

void blk_clip(PageBlock* b, int n) { b->filled = static_cast<int16_t>(n < b->capacity ? n : b->capacity); }

int key_labels(EventBlock* events) {
  int sent = 0;
  // Keys 1 to 254 are scanned. The first label sent is flagged 88 and later ones 24, with the
  // running count passed as the code byte. With no label at all, a single message flagged 64 with
  // key 0 goes instead.
  for (int j = 1; j <= 254; ++j) {
    char16_t label[kEvtLabelMax + 1];
    label[0] = 0;
    if (fnd_onkey(j, events, label) == 0 || label[0] == 0) continue;
    UiMsg m;
    msg_start(&m, 14, 1);
    msg_byte(&m, 94);
    msg_byte(&m, sent == 0 ? 88 : 24);
    msg_w16(&m, j + 1024);
    msg_wstr(&m, label);
    msg_w16(&m, 0);
    msg_str(&m, "");
    ++sent;
    int r = msg_send(&m, sent);
    if (r < 0) return r;
  }
  if (sent > 0) return 0;
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 94);
  msg_byte(&m, 64);
  msg_w16(&m, 0);
  msg_str(&m, "");
  msg_w16(&m, 0);
  msg_str(&m, "");
  return msg_send(&m, 0);
}

int pg_send(int page) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr || p->number == 0) return 0;
  if (!current()) return pg_decl0(page);
  // tmrlig is a screen system variable that ini_msk sets to 32.
  const int lig = scr_sv().tmrlig;
  for (int f = 0; f < p->nfields; ++f) {
    PageField& fd = p->fields[f];
    // Field codes are the 1-based field index in BE16. A block shares its field's code, and its
    // columns are numbered from 1 within the block.
    set_be16(fd.code, f + 1);
    PageBlock* b = fld_block(p, &fd);
    if (b == nullptr) continue;
    fd.kind = kKindBlockField;
    set_be16(b->code, f + 1);
    const bool whole = std::strchr(fd.format, 'T') != nullptr;
    // With capacity 50 and tmrlig 32, 32 rows show per page; with capacity 20, all 20 show. A 'T'
    // in the format always shows the whole capacity.
    b->per_page = static_cast<int16_t>(lig > 0 && !whole && lig < b->capacity ? lig : b->capacity);
    for (int c = 0; c < b->ncols; ++c) set_be16(b->cols[c].code, c + 1);
  }
  return 0;
}

int pg_display(int page) {
  ScreenPage* p = pg_at(page);
  // Only live pages that have a box are displayed.
  if (p == nullptr || pg_get(page) == 0 || p->box == 0) return 0;
  InputCtx ctx{};
  ctx.page = page;
  ctx.box = p->box;
  ctx.no_events = true;
  for (int f = 0; f < p->nfields; ++f) {
    PageField* fd = &p->fields[f];
    ctx.field = fd;
    PageBlock* b = fld_block(p, fd);
    ctx.block = b;
    int r = 0;
    if (b == nullptr) {
      EvalTemp v;
      int16_t i = static_cast<int16_t>(fd->occ);
      // An empty occurrence (set 1) is sent without loading its variable.
      r = chk_bit(fd->pv, 1, fd->occ) != 0 ? 0 : ld_var(fd->pv->var, &i, 1, &v.v);
      if (r >= 0) r = fld_value(&ctx, &v.v, 0);
      if (r < 0) return r;
      continue;
    }
    // At most per_page filled rows are shown, and the client is told of new rows before their
    // cells are sent.
    const int rows = b->filled < b->per_page ? b->filled : b->per_page;
    if (rows > b->known) {
      r = blk_scroll(b, 11, b->known + 1, rows - b->known);
      if (r < 0) return r;
    }
    for (int row = 1; row <= rows; ++row) {
      b->cur_row = static_cast<int16_t>(row);
      for (int c = 1; c <= b->ncols; ++c) {
        b->cur_col = static_cast<uint8_t>(c);
        const PageVar* pv = b->cols[c - 1].pv;
        // Cells the client already has are skipped, and the rest are sent with force set.
        if (chk_bit(pv, 3, row - 1) != 0) continue;
        EvalTemp v;
        int16_t i = static_cast<int16_t>(row - 1);
        r = chk_bit(pv, 1, row - 1) != 0 ? 0 : ld_var(pv->var, &i, 1, &v.v);
        if (r >= 0) r = fld_value(&ctx, &v.v, 1);
        if (r < 0) return r;
      }
    }
    // The cursor goes back to row 1, column 1, so later designations start there.
    b->cur_row = 1;
    b->cur_col = 1;
  }
  return 0;
}

}  // namespace tmr
