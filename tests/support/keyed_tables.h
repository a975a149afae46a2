// keyed_tables.h - a keyed table server of kind 2 for tests, served in
// process, whose rows several processes share.
//
// The server keeps each row as a file named by its key-1 bytes in a
// folder per table under keyed::root(), so that several processes share
// the rows: an insert links a finished file under that name (an existing
// name is the duplicate status, atomically across processes), a read
// sorts the rows by the key asked (first, next, equal, greater or equal).
// It counts the read requests it answers and the rows of a table. When
// keyed::journal() names a file, each connection command it receives
// (begin, commit, rollback, disconnect) is appended there as a line
// "<pid> <command>", so that a test sees which server process a
// broadcast reached. keyed::reg_ops() registers it for kind 2;
// keyed::install() also sets a connector that serves kind 2 on an
// in-process memory channel.
//
// Used by the common-area tests (data/common_areas/com_testkit.h), by
// the test runtime tamrol_keyed and by the test data server tmrkeyed
// (tests/keyed/).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"

namespace tmr {

namespace keyed {

namespace fs = std::filesystem;

inline std::string& root() {
  static std::string r;
  return r;
}
inline std::string& journal() {
  static std::string j;
  return j;
}
inline int& reads() {
  static int n = 0;
  return n;
}

struct Part {
  int off;
  int len;
  int type;
  int size;
};

struct Table {
  FsrTable t{};
  std::string dir;
  std::vector<Part> keys[kKeyParts + 1];
  int nkeys = 0;
  std::string cur;       // file of the row read last
  std::string last;      // its key bytes for the key of the last read
  std::vector<uint8_t> buf;
};

inline Table*& slot_of(int h) {
  static Table* tables[256] = {};
  return tables[h & 0xff];
}

inline std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

inline std::string key_of(const Table& x, int k, const uint8_t* rec, int parts) {
  std::string out;
  int n = std::min<int>(parts, static_cast<int>(x.keys[k].size()));
  for (int p = 0; p < n; ++p)
    out.append(reinterpret_cast<const char*>(rec) + x.keys[k][p].off, x.keys[k][p].len);
  return out;
}

// The key value's parts stored in a scratch record, then taken as bytes.
inline int kv_key(const Table& x, int k, const uint8_t* kv, std::string* out) {
  std::vector<uint8_t> scratch(x.t.reclen + 1, 0);
  int count = kv[0];
  size_t pos = 1;
  int p = 0;
  for (; p < count && p < static_cast<int>(x.keys[k].size()); ++p) {
    TypedValue v{};
    int r = up_val(&v, kv + pos, kKeyValSize - pos, 0);
    if (r < 0) return r;
    pos += kWireHead + r;
    const Part& part = x.keys[k][p];
    r = st_val(scratch.data() + part.off, part.type, part.size, &v, 0);
    if (r < 0) return r;
  }
  *out = key_of(x, k, scratch.data(), p);
  return p;
}

inline int op_open(int, DrvOpenBlock* blk) {
  Table* x = new Table;
  x->t.zone = blk->zone;
  x->t.reclen = blk->reclen;
  x->buf.assign(blk->reclen + 1, 0);
  x->t.rec = x->buf.data();
  std::string name = blk->name;
  size_t cut = name.find_last_of("/!");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  for (char& c : name)
    if (c == '.') c = '_';
  x->dir = root() + "/" + name;
  fs::create_directories(x->dir);
  x->nkeys = blk->nkeys;
  for (int k = 0; k < blk->nkeys && k < kKeyParts; ++k) {
    for (int p = 0; p < blk->keys[k].nparts; ++p) {
      int off = blk->keys[k].off[p];
      for (int f = 0; f < blk->nfields; ++f) {
        const FldDesc& fd = blk->fields[f];
        int es = valsiz(fd.type, fd.size);
        if (off >= fd.offset && off < fd.offset + es * std::max<int>(fd.dim, 1)) {
          x->keys[k + 1].push_back(Part{off, es, fd.type, fd.size});
          break;
        }
      }
    }
  }
  int h = tblreg(&x->t);
  if (h < 0) {
    delete x;
    return h;
  }
  slot_of(h) = x;
  return h;
}

inline int op_close(int h, int) {
  Table* x = slot_of(h);
  if (x == nullptr) return 0;
  tblunr(&x->t);
  tmg_free(x->t.zone);
  slot_of(h) = nullptr;
  delete x;
  return 0;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int op_read(int h, int keyword, int parts, int mode, const uint8_t* kv, DrvAnsList* ans,
                   int, const char*) {
  ++reads();
  Table* x = slot_of(h);
  int k = keyword & 0xff;
  if (x == nullptr || k < 1 || k > x->nkeys) return seterr(E_NOKEY, "keyed");
  struct Row {
    std::string key, file, image;
  };
  std::vector<Row> rows;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(x->dir, ec)) {
    if (e.path().extension() != ".row") continue;
    std::string image = slurp(e.path().string());
    if (static_cast<int32_t>(image.size()) != x->t.reclen) continue;
    image.resize(x->t.reclen);
    rows.push_back({key_of(*x, k, reinterpret_cast<const uint8_t*>(image.data()), kKeyParts),
                    e.path().string(), image});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  const Row* hit = nullptr;
  int status = kTabFound;
  std::string want;
  int m = mode & kModeMask;
  if (m == RM_FIRST) {
    if (!rows.empty()) hit = &rows[0];
  } else if (m == RM_NEXT) {
    for (const Row& r : rows)
      if (r.key > x->last) {
        hit = &r;
        break;
      }
  } else if (m == RM_EQ || m == RM_GE) {
    if (kv == nullptr) return seterr(E_INVALID, "keyed");
    int given = kv_key(*x, k, kv, &want);
    if (given < 0) return given;
    (void)parts;
    for (const Row& r : rows) {
      if (r.key.compare(0, want.size(), want) == 0) {
        hit = &r;
        break;
      }
      if (m == RM_GE && r.key > want) {
        hit = &r;
        status = kTabNear;
        break;
      }
    }
  } else {
    return seterr(E_NOTAVAIL, "keyed");
  }
  if (hit == nullptr) return kTabNotFound;
  std::memcpy(x->t.rec, hit->image.data(), x->t.reclen);
  x->cur = hit->file;
  x->last = hit->key;
  ans->t[ans->n++] = &x->t;
  return status;
}

inline std::string row_file(const Table& x) {
  return x.dir + "/" + hex(key_of(x, 1, x.t.rec, kKeyParts)) + ".row";
}

inline std::string temp_file(const Table& x) {
  static int seq = 0;
  return x.dir + "/t" + std::to_string(sys_pid()) + "_" + std::to_string(++seq) + ".tmp";
}

inline int op_insert(int h) {
  Table* x = slot_of(h);
  std::string tmp = temp_file(*x);
  std::ofstream(tmp, std::ios::binary).write(reinterpret_cast<const char*>(x->t.rec), x->t.reclen);
  std::error_code ec;
  fs::create_hard_link(tmp, row_file(*x), ec);
  fs::remove(tmp);
  if (ec == std::errc::file_exists) return kTabDup;
  return ec ? seterr(E_SYSTEM, "keyed insert") : kTabFound;
}

inline int op_update(int h) {
  Table* x = slot_of(h);
  if (x->cur.empty()) return kTabNotFound;
  std::string tmp = temp_file(*x);
  std::ofstream(tmp, std::ios::binary).write(reinterpret_cast<const char*>(x->t.rec), x->t.reclen);
  std::error_code ec;
  fs::rename(tmp, x->cur, ec);
  return ec ? seterr(E_SYSTEM, "keyed update") : kTabFound;
}

inline int op_delete(int h, int32_t* out) {
  Table* x = slot_of(h);
  std::error_code ec;
  bool gone = !x->cur.empty() && fs::remove(x->cur, ec);
  *out = gone ? 1 : 0;
  return gone ? kTabFound : kTabNotFound;
}

// Appends "<pid> <what>" to the journal (nothing when none is named).
inline void note(const char* what) {
  if (journal().empty()) return;
  std::ofstream(journal(), std::ios::app) << sys_pid() << ' ' << what << '\n';
}

inline int op_count(int h, int32_t* out) {
  Table* x = slot_of(h);
  if (x == nullptr) return seterr(E_NOTFOUND, "keyed count");
  int32_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(x->dir, ec))
    if (e.path().extension() == ".row") ++n;
  *out = n;
  return kTabFound;
}

inline int op_begin(int) {
  note("begin");
  return 0;
}
inline int op_commit(int) {
  note("commit");
  return 0;
}
inline int op_rollback(int) {
  note("rollback");
  return 0;
}
inline int op_disconnect(int) {
  note("disconnect");
  return 0;
}

inline int op_errtext(int, char* area) {
  errnam(area);
  return 0;
}

inline int connect(int srvkind, const char*, int* fresh) {
  int32_t ident = (srvkind * 256 + 9) * 65536;
  int c = chnfind(ident);
  if (c >= 0) return c;
  const ComChannel* local = chnptr(chnfind((2 * 256 + 1) * 65536));
  c = chnrsv(ident);
  *fresh = 1;
  return crechn(c, ident, local->zone, kChanMemory, local->reply_w, local->reply_r, local->req_w,
                local->req_r, 0, srv_cb);
}

inline void reg_ops() {
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_BEGIN>(ops, op_begin);
  drv_put<DRV_COMMIT>(ops, op_commit);
  drv_put<DRV_ROLLBACK>(ops, op_rollback);
  drv_put<DRV_DISCONNECT>(ops, op_disconnect);
  drv_put<DRV_COUNT>(ops, op_count);
  drv_put<DRV_OPEN>(ops, op_open);
  drv_put<DRV_CLOSE>(ops, op_close);
  drv_put<DRV_READ>(ops, op_read);
  drv_put<DRV_INSERT>(ops, op_insert);
  drv_put<DRV_UPDATE>(ops, op_update);
  drv_put<DRV_DELETE>(ops, op_delete);
  drv_put<DRV_ERRTEXT>(ops, op_errtext);
  fsrreg(TK_ORACLE, ops);
}

inline void install() {
  reg_ops();
  fsr_set_connector(connect);
}

}  // namespace keyed

}  // namespace tmr
