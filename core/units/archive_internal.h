// archive_internal.h - the archive reader's state and byte sources.
//
// The readers of entry headers, sections and the index work on a byte
// source: the local file of an archive, or bytes in memory (the fuzz
// targets and the tests give them any bytes). Everything read is checked
// against the count that came back, so no source can make a reader go past
// a buffer.
//
// Internal to the archive module.
#pragma once

#include <cstdint>

#include "core/units/archive.h"
#include "core/mem/mem.h"

namespace tmr {

// ---- byte sources (archive_source.cpp) ----

class AtxSource {
 public:
  virtual ~AtxSource() = default;
  // Reads up to n bytes: the count read (fewer at the end), or error.
  virtual int read(void* buf, int n) = 0;
  // Moves to `pos` from the start. 0 or error.
  virtual int seek(int64_t pos) = 0;
  // The size in bytes, or error.
  virtual int64_t size() = 0;
  // The name errors are reported under.
  virtual const char* name() const = 0;
};

// A local file (archive or index), by its file number; errors are named by
// `name` (the file's full name).
class AtxFileSource : public AtxSource {
 public:
  AtxFileSource(int fn, const char* name) : fn_(fn), name_(name) {}
  int read(void* buf, int n) override;
  int seek(int64_t pos) override;
  int64_t size() override;
  const char* name() const override { return name_; }

 private:
  int fn_;
  const char* name_;
};

// A local file read by position (loc_pread), apart from its stream: reads
// are served from a window of the file read in one call, filled at the
// first read that the window does not hold. The stream's buffer is written
// out first (pending writes of this process reach the file); its position
// is neither used nor moved. The buffer is written out at the first read
// or size, not before: a source may be made for a file that is not open
// and never read. A read that comes back short has found the end of the
// file: size() then answers that end without asking the file. drop()
// forgets the window and the end, so that the next read and size go to
// the file again: a reader that checks whether the file changed meanwhile
// drops it before reading again.
class AtxWindowSource : public AtxSource {
 public:
  AtxWindowSource(int fn, const char* name);
  int read(void* buf, int n) override;
  int seek(int64_t pos) override;
  int64_t size() override;
  const char* name() const override { return name_; }
  void drop() {
    wlen_ = 0;
    end_ = -1;
  }

 private:
  int flush_once();
  static constexpr int kWindow = 8192;
  int fn_;
  const char* name_;
  int64_t at_ = 0;      // the next byte read
  int64_t wpos_ = 0;    // the window's first byte in the file
  int wlen_ = 0;        // bytes the window holds, 0: none
  int64_t end_ = -1;    // the file's end found by a short read, -1: unknown
  bool flushed_ = false;  // the stream's buffer written out (at first use)
  uint8_t window_[kWindow];
};

// Bytes in memory.
class AtxMemSource : public AtxSource {
 public:
  AtxMemSource(const uint8_t* data, size_t n, const char* name)
      : data_(data), n_(n), name_(name) {}
  int read(void* buf, int n) override;
  int seek(int64_t pos) override;
  int64_t size() override { return static_cast<int64_t>(n_); }
  const char* name() const override { return name_; }

 private:
  const uint8_t* data_;
  size_t n_;
  size_t at_ = 0;
  const char* name_;
};

// The name of the local file `fn` for error texts: the slot's full name of
// the data or index file when a slot holds it, else "".
const char* atx_file_name(int fn);

// ---- readers over a source ----

// get_hda over a source (archive_entry.cpp).
int hda_read(AtxSource& src, AtxHead* h, int64_t position);

// Reads one section at the source's current position (archive_entry.cpp);
// as atx_rdsec, without freeing the zone on failure.
int sec_read(AtxSource& src, uint8_t** buf, int* length, ZoneHandle zone);

// Loads the entry at `position` into `u` (archive_load.cpp): the steps of
// atx_ld after the index lookup, the unit's name excepted. Gives the entry
// header read in *head and hda_read's result in *status. Returns 0 or
// error; leaves the zone to the caller.
int entry_load(AtxSource& src, int64_t position, CodeUnit* u, AtxHead* head,
               int* status);

// Loads of one unit before atx_ld gives up on an entry that changes. A
// read is torn only when a writer replaces that very unit while it is
// read; with four tries, writers replacing one unit back to back on a
// loaded machine tore every one and the load failed with error 19.
constexpr int kAtxLoadTries = 16;

// Test support: called by atx_ld after each read of an entry (attempt
// 1, 2, ...), before the index and header are read again. Null: none.
using AtxLoadHook = void (*)(int attempt);
void atx_set_load_hook(AtxLoadHook hook);

// ind_fnd and ind_lst over a source (archive_index.cpp).
int ind_find(AtxSource& src, const char* name);
int ind_list(AtxSource& src, ZoneHandle zone, AtxName** names,
             const char* pattern);

// The unit's name after a load: `data_name` up to and including its last
// ".", followed by `unit` (12 characters at most); just `unit` when
// `data_name` has no ".". Cut to 255 characters.
void atx_unit_name(char out[256], const char* data_name, const char* unit);

// ---- state (archive_open.cpp) ----

// The slot `slot` when it is in use, else null.
AtxSlot* atx_slot(int slot);

// The zone of the name trees (kept, made at the first use), or 0 with the
// memory error. When the zone was lost (freed by a failed allocation),
// every slot's tree is emptied first.
ZoneHandle atx_tree_zone();

// True when the tree zone is live (the slots' trees can be read).
bool atx_trees_live();

}  // namespace tmr
