// rs_requests.cpp - the table requests of the restructuring engine and
// the formulas they carry: field lists, key lists, text lists.
//
// NOTES
// - A formula is a small compiled unit of its own zone, freed after its
//   request. Its section sizes go into the body; the sections follow the
//   message on the request stream; then the in-process server runs (when
//   the channel has one) and the status is read.
// - Node shapes: field (0, type, name, 100 l + d for a decimal else the
//   size byte, dimension), text (353, 378, text), key (0, part count when
//   unique else 0, name, first part), key part (114, descending, field
//   reference), field reference (336, type, slot + 256 x kind, byte offset
//   of the element, part length), key to drop (0, 0, name).
#include <cstring>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "devtools/restructure/restructure.h"

namespace tmr {

namespace {


// A formula unit in a zone of its own.
struct Formula {
  CodeUnit u{};
  int err = 0;
  Formula() {
    u.zone = tmg_new(nullptr, nullptr);
    if (u.zone == 0) err = seterr(E_NOMEM, "formula");
    else ini_ctx(&u);
  }
  ~Formula() {
    if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  }
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

  // Appends a node linked after *last (or as *head); returns its number.
  int add(int* head, int* last, int code, int oper, int first, int second, int vtype) {
    if (err < 0) return err;
    int n = newep(&u, code, oper, first, second, vtype, 0);
    if (n < 0) return err = n;
    if (*last != 0) gtep(&u, *last)->next = static_cast<uint16_t>(n);
    else *head = n;
    *last = n;
    return n;
  }
  int str(const char* text) {
    if (err < 0) return err;
    int r = stfstr(&u, text);
    if (r < 0) err = r;
    return r;
  }
};

bool req_is_view(const FilDesc& d) { return (d.flags & 0x40) != 0; }
bool rs_is_text(int type) { return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16; }

// Field nodes for fields [from, nfields) of d; the root into *root.
int field_list(Formula& f, const FilDesc& d, int from, int* root) {
  int last = 0;
  *root = 0;
  for (int i = from; i < d.nfields; ++i) {
    const FldDesc& fd = d.fields[i];
    int name = f.str(fd.name);
    int first = fd.type == VT_DECIMAL ? static_cast<uint16_t>(fd.extra) : fd.size;
    f.add(root, &last, 0, name, first, fd.dim, fd.type);
  }
  return f.err;
}

// Text nodes in order; root 0 for none.
int text_list(Formula& f, const std::vector<std::string>* texts, int* root) {
  int last = 0;
  *root = 0;
  if (texts == nullptr) return 0;
  for (const std::string& t : *texts) f.add(root, &last, ND_TARGET_STR, f.str(t.c_str()), 0, 0, VT_TEXT16);
  return f.err;
}

// The key node of key k of d open in `slot`, with its parts.
int key_node(Formula& f, const FilDesc& d, int slot, const FilKey& k) {
  int head = 0, last = 0;
  for (int p = 0; p < k.nparts && p < kKeyParts; ++p) {
    int fno = k.field[p];
    if (fno < 1 || fno > d.nfields) return seterr(E_INVALID, k.name);
    const FldDesc& fd = d.fields[fno - 1];
    int elem = valsiz(fd.type, fd.size);
    int len = rs_is_text(fd.type) ? k.psize[p] : elem;
    int ref = f.err < 0 ? f.err
                        : newep(&f.u, ND_FIELD, slot + 256 * d.kind, fd.offset + k.elem[p] * elem,
                                len, fd.type, 0);
    if (ref < 0) return f.err = ref;
    f.add(&head, &last, ND_KEYPART, ref, 0, 0, k.desc_part[p]);
  }
  if (f.err < 0) return f.err;
  int name = f.str(k.name);
  int n = f.err < 0 ? f.err : newep(&f.u, 0, name, head, 0, k.flags != 0 ? k.nparts : 0, 0);
  if (n < 0) return f.err = n;
  return n;
}

// Builds the body with `encode` (given the section sizes of f), sends it
// on channel c under `code` with f's sections after it, runs the server,
// reads the status.
template <typename Encode>
int send_formula(const Formula& f, int c, int code, int kind, Encode encode) {
  if (f.err < 0) return f.err;
  uint8_t sizes[kSecTable];
  int largest = 0;
  int r = sec_siz(&f.u, sizes, &largest);
  if (r < 0) return r;
  TabBody tb;
  r = encode(&tb, sizes);
  if (r >= 0) r = w_msg(c, code, tb.n, tb.b);
  if (r < 0) return r;
  std::vector<uint8_t> work(static_cast<size_t>(largest > 0 ? largest : 1));
  r = snd_sec(c, sizes, &f.u, work.data(), static_cast<int>(work.size()));
  if (r >= 0) r = run_srv(c);
  return r < 0 ? r : fsrsta(c, kind);
}

int send_plain(int c, int code, int kind, const TabBody& tb) {
  int r = w_req(c, code, tb.b, tb.n);
  return r < 0 ? r : fsrsta(c, kind);
}

// The open table of a slot and its handle.
FilDesc* slot_desc(int slot, int* h) {
  FilDesc* d = gt_fil(slot);
  if (d != nullptr) *h = gt_filnum(slot) & 0xff;
  return d;
}

// The open table of a slot for a change of its keys or fields: -E_NOTFOUND
// for an empty slot, error 4 "VIEW" for a view (which has neither).
int keyed_table(int slot, FilDesc** d, int* h) {
  *d = slot_desc(slot, h);
  if (*d == nullptr) return -E_NOTFOUND;
  if (req_is_view(**d)) return seterr(E_NOTAVAIL, "VIEW");
  return 0;
}

// The text after the first "!" of the path (the whole path without one).
const char* path_tail(const FilDesc& d) {
  const char* bang = std::strchr(d.path, '!');
  return bang == nullptr ? d.path : bang + 1;
}

int not_connected(const RsDesc* r) {
  return r->connected ? 0 : seterr(E_INVALID, r->d.name[0] ? r->d.name : "tabsync");
}

// Sends a list of `count` keys (chained from `head` in f's unit) with the
// key-list command `cmd` (index drop, duplicate check); none is 0.
int send_keys(const FilDesc* d, int h, const Formula& f, int cmd, int count, int head) {
  if (f.err < 0) return f.err;
  if (count == 0) return 0;
  return send_formula(f, d->conn, h, d->kind, [&](TabBody* tb, const uint8_t* sizes) {
    return tab_dropidx(tb, d->kind, cmd, count, head, sizes);
  });
}

}  // namespace

int rs_connect(RsDesc* r) {
  char folder[256];
  gt_filapl(&r->d, folder);
  int c = fsrcon(r->d.kind, folder);
  if (c < 0) return c;
  r->d.conn = static_cast<int16_t>(c);
  r->connected = true;
  return 0;
}

const char* rs_lastfolder() {
  const char* last = "";
  for (int i = 0; i < kFolderCount; ++i)
    if (fld_name(i)[0] != '\0') last = fld_name(i);
  return last;
}

std::vector<std::string> rs_grants(const CfgFile* cfg) {
  std::vector<std::string> out;
  const std::vector<std::string>* sec = cfg != nullptr ? cfgnod(cfg, "SECURITY", 0) : nullptr;
  // Only the first text of the section is sent: the list goes on with the
  // parent folders.
  out.push_back(sec != nullptr ? sec->front() : "LEVEL1");
  for (int i = 1; i < kFolderCount; ++i)
    if (fld_name(i)[0] != '\0') out.push_back(fld_name(i));
  return out;
}

int tbl_drop(const RsDesc* r, const char* name) {
  int rc = not_connected(r);
  if (rc < 0) return rc;
  TabBody tb;
  rc = tab_drop(&tb, r->d.kind, req_is_view(r->d) ? 1 : 0, name);
  if (rc >= 0) rc = send_plain(r->d.conn, 0, r->d.kind, tb);
  if (rc == -E_NOTFOUND) {
    raz_err();
    return 0;
  }
  if (rc == 1) return seterr(E_ACCESS, name);
  if (rc < 0) {
    int e = -rc;
    raz_err();
    return seterr(e, name);
  }
  return 0;
}

int tbl_exists(const RsDesc* r, const char* name) {
  int rc = not_connected(r);
  if (rc < 0) return rc;
  TabBody tb;
  rc = tab_exists(&tb, r->d.kind, name, path_tail(r->d));
  return rc < 0 ? rc : send_plain(r->d.conn, 0, r->d.kind, tb);
}

int tbl_create(const RsDesc* r, const char* name, const char* oldname, int option,
               const std::vector<std::string>* options, const std::vector<std::string>& grants,
               const char16_t* viewtext) {
  int rc = not_connected(r);
  if (rc < 0) return rc;
  Formula f;
  int fields = 0, opts = 0, grant = 0;
  if (req_is_view(r->d) && viewtext != nullptr) {
    // The view text as a constant node in place of the field list.
    TypedValue v{};
    v.type = VT_LONGTEXT;
    WString w{};
    w.text = const_cast<char16_t*>(viewtext);
    while (w.text[w.len] != 0) ++w.len;
    w.cap = w.len + 1;
    v.text = &w;
    if (f.err >= 0) {
      fields = stfcst(&f.u, &v);
      if (fields < 0) f.err = fields;
    }
  } else {
    field_list(f, r->d, 0, &fields);
  }
  text_list(f, options, &opts);
  text_list(f, &grants, &grant);
  return send_formula(f, r->d.conn, 0, r->d.kind, [&](TabBody* tb, const uint8_t* sizes) {
    return tab_create(tb, r->d.kind, TC_CREATE, name, r->storage, oldname,
                      req_is_view(r->d) ? 0 : r->d.nfields, option, fields, opts, grant, sizes);
  });
}

int tblmov(const RsDesc* from_desc, const char* from, const RsDesc* to_desc, const char* to) {
  if (from_desc->d.kind != to_desc->d.kind) return seterr(E_INVALID, "tblmov");
  int rc = not_connected(from_desc);
  if (rc < 0) return rc;
  TabBody tb;
  rc = tab_rename(&tb, from_desc->d.kind, req_is_view(from_desc->d) ? 1 : 0, from, to, rs_lastfolder());
  return rc < 0 ? rc : send_plain(from_desc->d.conn, 0, from_desc->d.kind, tb);
}

int tbl_grant(const RsDesc* r, const std::vector<std::string>& grants) {
  int rc = not_connected(r);
  if (rc < 0) return rc;
  Formula f;
  int grant = 0;
  text_list(f, &grants, &grant);
  return send_formula(f, r->d.conn, 0, r->d.kind, [&](TabBody* tb, const uint8_t* sizes) {
    return tab_create(tb, r->d.kind, TC_GRANTPRC, r->d.name, r->storage, "",
                      req_is_view(r->d) ? 0 : r->d.nfields, 0, 0, 0, grant, sizes);
  });
}

int tbl_mkidx(int slot, const bool create[kRsKeys], int option, const CfgFile* cfg) {
  int h = 0;
  FilDesc* d = nullptr;
  if (int rc = keyed_table(slot, &d, &h); rc < 0) return rc;
  Formula f;
  int head = 0, last = 0, count = 0;
  int optroots[kRsKeys] = {};
  for (int k = 0; k < d->nkeys && k < kRsKeys; ++k) {
    if (!create[k]) continue;
    int n = key_node(f, *d, slot, d->keys[k]);
    if (n < 0) return n;
    if (last != 0) gtep(&f.u, last)->next = static_cast<uint16_t>(n);
    else head = n;
    last = n;
    const std::vector<std::string>* texts = cfg != nullptr ? cfgnod(cfg, d->keys[k].name, d->kind) : nullptr;
    text_list(f, texts, &optroots[count]);
    ++count;
  }
  if (f.err < 0) return f.err;
  if (count == 0) return 0;
  return send_formula(f, d->conn, h, d->kind, [&](TabBody* tb, const uint8_t* sizes) {
    return tab_creidx(tb, d->kind, option, head, optroots, count, sizes);
  });
}

int tbl_reseq(int slot, int32_t value) {
  int h = 0;
  FilDesc* d = slot_desc(slot, &h);
  if (d == nullptr) return -E_NOTFOUND;
  TabBody tb;
  tab_begin(&tb, d->kind, TT_RESEQ);
  int rc = tab_s(&tb, rs_lastfolder());
  if (rc >= 0) rc = tab_l(&tb, value);  // the body ends there
  return rc < 0 ? rc : send_plain(d->conn, h, d->kind, tb);
}

int tbl_dropidx(int slot, const FilDesc* old, const bool drop[kRsKeys]) {
  int h = 0;
  FilDesc* d = nullptr;
  if (int rc = keyed_table(slot, &d, &h); rc < 0) return rc;
  Formula f;
  int head = 0, last = 0, count = 0;
  for (int k = 0; k < old->nkeys && k < kRsKeys; ++k) {
    if (!drop[k]) continue;
    f.add(&head, &last, 0, f.str(old->keys[k].name), 0, 0, 0);
    ++count;
  }
  return send_keys(d, h, f, TT_DROPIDX, count, head);
}

int tbl_copyrows(int src_slot, int dst_slot, int32_t* count) {
  int h = 0, dh = 0;
  FilDesc* d = slot_desc(src_slot, &h);
  if (d == nullptr || slot_desc(dst_slot, &dh) == nullptr) return -E_NOTFOUND;
  TabBody tb;
  int rc = tab_long(&tb, d->kind, TT_COPY, dh);
  if (rc >= 0) rc = send_plain(d->conn, h, d->kind, tb);
  if (rc < 0) return rc;
  uint8_t b[4];
  int rr = r_raw(d->conn, b, 4);
  if (rr < 0) return rr;
  *count = wire_get32(b);
  return rc;
}

int tbl_dupchk(int slot, const bool check[kRsKeys]) {
  int h = 0;
  FilDesc* d = slot_desc(slot, &h);
  if (d == nullptr) return -E_NOTFOUND;
  Formula f;
  int head = 0, count = 0;
  // From the last key to the first, each in front of the list.
  for (int k = d->nkeys - 1; k >= 0; --k) {
    if (k >= kRsKeys || !check[k] || d->keys[k].flags == 0) continue;
    int n = key_node(f, *d, slot, d->keys[k]);
    if (n < 0) return n;
    gtep(&f.u, n)->next = static_cast<uint16_t>(head);
    head = n;
    ++count;
  }
  return send_keys(d, h, f, TT_DUPCHK, count, head);
}

int tbl_alter(int slot, int added) {
  int h = 0;
  FilDesc* d = nullptr;
  if (int rc = keyed_table(slot, &d, &h); rc < 0) return rc;
  Formula f;
  int root = 0;
  field_list(f, *d, d->nfields - added, &root);
  return send_formula(f, d->conn, h, d->kind, [&](TabBody* tb, const uint8_t* sizes) {
    return tab_alter(tb, d->kind, root, sizes);
  });
}

}  // namespace tmr
