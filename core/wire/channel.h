// channel.h - channels: the process-wide table of 50 conversations with
// other parties, their four kinds and the output buffer of each slot.
//
// A channel carries two byte streams named after their use between a
// requesting side and a serving side:
//
//   request stream  written by the requester (request-write handle),
//                   read by the server        (request-read handle)
//   reply stream    written by the server     (reply-write handle),
//                   read by the requester     (reply-read handle)
//
// Kinds (the read and write functions follow from the kind):
//
//   0 memory      the request stream is one CBuf, the reply stream another;
//                 the handles are numbers in the CBuf table (0..24). An
//                 in-process server runs inside the after-send callback.
//   1 descriptor  pipes or inherited standard descriptors: both write
//                 handles are one descriptor, both read handles another.
//   4 socket      a connected stream socket, all four handles.
//   5 ring        the Linux form of a local server's pipes: a ring of
//                 shared memory per direction (channel_ring.h), all four
//                 handles the side's RingEnd; the pipes stay open only to
//                 watch the peer, whose end is seen as on the pipes.
//   other         a copy channel: the handles are memory addresses.
//
// The wire primitives that run on channels are in wire_io.h.
//
// NOTES
// - Channel numbers are 0..49. The table is registered as a slot table
//   (slot_table.h) keyed by the channel ident: slot-table entry i is
//   channel i - 1. A channel exists while its zone is valid: freeing the
//   zone (chnfree, or any tmg_free of it) makes the slot free again.
// - Each slot has an output buffer outside the record (capacity 0..4096,
//   0 = unbuffered). Only request-stream writes go through it; every
//   reply read and every unbuffered request write sends the pending bytes
//   first, so bytes always leave in the order they were written.
//   crechn starts a slot unbuffered with nothing pending. A serving side
//   may buffer its replies instead (setrplbuf): one write per answer.
// - End of stream: a socket whose peer has closed (at a read, or a write
//   refused with EPIPE / ECONNRESET), and a memory channel asked for more
//   bytes than its buffer holds, give error 24 (E_CHANNEL, "channel not
//   open or incomplete read") - never error 1. A descriptor channel that
//   reaches end of file or a read error, or whose write finds the reader
//   gone (EPIPE), runs the hang-up handler (sig_hnd(kSigHup)), which ends
//   the process - unless chn_srvpipe made it a server's pipes, whose end
//   is error 24 as on a socket.
// - Handles are intptr_t: a copy channel keeps an address in them.
// - Single-threaded: the table, the output buffers and the shared scratch
//   buffer are process-wide without locks.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

constexpr int kChanCount = 50;        // channel numbers 0..49
constexpr int kCBufTableCount = 25;   // CBuf numbers 0..24
constexpr int kOutBufMax = 4096;      // largest output-buffer capacity

// Channel kinds.
constexpr int kChanMemory = 0;
constexpr int kChanDescriptor = 1;
constexpr int kChanSocket = 4;
constexpr int kChanRing = 5;
constexpr int kChanCopy = 2;          // any kind other than 0, 1, 4 and 5

using ChanHandle = intptr_t;

// Write and read functions of a kind: (handle, bytes, count) -> 0 or a
// negative error. A read takes exactly `count` bytes.
using ChanWriteFn = int (*)(ChanHandle h, const void* bytes, int n);
using ChanReadFn = int (*)(ChanHandle h, void* bytes, int n);
// After-send callback of a memory channel: the in-process server's entry,
// which reads the request just written and writes its answer. Returns 0 or
// a negative error.
using ChanCallback = int (*)();
// Local connector: reaches the server "#" on the client's machine and
// fills the read and write handles (handles[0], handles[1]). 0 or error.
using LocalConnector = int (*)(ChanHandle handles[2]);

struct ComChannel {
  int32_t ident;          // key in the table: (kind x 256 + slot) x 65536
  ZoneHandle zone;        // owns the record and the channel's buffers
  int32_t peer_level;     // protocol level announced by the peer
  int32_t kind;           // 0 memory, 1 descriptor, 4 socket, other copy
  ChanWriteFn write;      // write function of the kind
  ChanReadFn read;        // read function of the kind
  ChanCallback after_send;  // null when none
  ChanHandle reply_w;     // reply-write handle
  ChanHandle reply_r;     // reply-read handle
  ChanHandle req_w;       // request-write handle
  ChanHandle req_r;       // request-read handle
};

// ---- table and records (channel_table.cpp) ----

// Initialises the communication layer: registers the channel table (once
// per process), keeps the local connector (may be null), reads this
// machine's name (com_host(1)) and takes `client_host` (null or empty: this
// machine's name) as com_host(0). The shared scratch buffer of long items
// is made at its first use. Returns 0; the system error named "inicom" when
// the machine's name cannot be read; error 85 when no slot table is left;
// the memory error.
int inicom(const char* client_host, LocalConnector connector);

// Hosts kept by inicom: slot 0 the client's machine, slot 1 this machine
// ("" before inicom, and for any other slot).
const char* com_host(int slot);

// The local connector kept by inicom (null when none).
LocalConnector com_connector();

// The slot-table number of the channel table (registering it when needed),
// or error 85 "inicom" when no slot table is left.
int chntbl();

// The channel whose ident is `ident`: its number 0..49, or -1 when none is
// open. Error 85 when the table cannot be registered.
int chnfind(int32_t ident);

// Reserves a free channel slot for `ident` (slot_table.h rsvslt: a channel
// already holding that ident is dropped by freeing its zone). Returns the
// channel number 0..49, or rsvslt's errors (85 when every slot is taken).
int chnrsv(int32_t ident);

// Creates channel `c` (0..49): allocates the record in `zone`, stores it in
// the table entry and fills it; the functions follow from `kind`. The slot
// starts unbuffered with nothing pending. Returns c; error 26 "crechn" for
// a channel number outside 0..49; the memory error of the zone (nothing is
// stored then).
int crechn(int c, int32_t ident, ZoneHandle zone, int kind, ChanHandle reply_w,
           ChanHandle reply_r, ChanHandle req_w, ChanHandle req_r,
           int32_t peer_level, ChanCallback after_send);

// The record of open channel `c`, null when c is outside 0..49 or not open
// (its zone freed).
ComChannel* chnptr(int c);

// Request-read handle of channel c (-1 when not open).
ChanHandle chnhdl(int c);
// Peer protocol level (0 when not open); chnsver sets it (no-op when not
// open).
int32_t chnver(int c);
void chnsver(int c, int32_t level);

// Output capacity of slot c (0 for a slot outside 0..49). Returns it.
int chnbufsz(int c);
// Sets the output capacity of slot c when c is 0..49 and the capacity is
// 0..4096; otherwise does nothing. Returns 0.
int setbufsz(int c, int capacity);

// Serving side: the replies written on slot c go through its output
// buffer of `capacity` bytes (0: written at once, the default), flushed by
// w_flush, when the buffer is full, and before every read of the request
// stream, so that the server never waits for a request while an answer
// is held back. Meant for a server's own channel (descriptor or socket),
// never a memory channel. Does nothing for c outside 0..49 or a capacity
// outside 0..4096. Returns 0.
int setrplbuf(int c, int capacity);

// Frees the channel's zone (its record and buffers) and empties its table
// entry and output buffer (a ring channel's rings unmapped and its pipe
// ends closed first). Returns 0; error 26 "chnfree" when c is not an
// open channel; the zone's refusal (the channel stays).
int chnfree(int c);

// ---- memory channels (channel_memory.cpp) ----

// Makes n CBufs in `zone` on free entries of the CBuf table and writes
// their numbers to idx[0..n-1]; each takes its storage (4096 bytes or more)
// from the zone at its first write. An entry is free when its zone is no
// longer valid. Returns 0; error 85 (empty name) when fewer than n entries
// are free, 26 "alccbuf" when `zone` is not valid (nothing is taken).
int alccbuf(ZoneHandle zone, int* idx, int n);

// On a memory channel, empties the CBuf of the request stream. Returns 0;
// error 26 "f_cbuf" when that CBuf is gone or c is not open; other kinds:
// nothing, 0.
int f_cbuf(int c);

// Write and read functions of the memory kind. w_cbuf appends (growing the
// CBuf); r_cbuf takes exactly n bytes. Errors: 26 "r_cbuf" when the CBuf
// does not exist; r_cbuf: 24 "r_cbuf" when fewer than n bytes are held
// (nothing is taken: nothing else could fill the buffer); the memory error.
int w_cbuf(ChanHandle h, const void* bytes, int n);
int r_cbuf(ChanHandle h, void* bytes, int n);

// ---- descriptor and socket channels (channel_fd.cpp, channel_socket.cpp)

// Descriptor kind. w_fd writes every byte (retrying short and interrupted
// writes); 0, the system error mapped with an empty name, or - when the
// reader is gone (EPIPE) - the hang-up handler, which ends the process.
// r_fd reads exactly n bytes (interrupted reads reach the signal safe point
// and are retried); 0, or at end of file or on a read error the hang-up
// handler, which ends the process.
int w_fd(ChanHandle h, const void* bytes, int n);
int r_fd(ChanHandle h, void* bytes, int n);

// A descriptor channel whose peer is a server, not the session's lifeline
// (the pipes to a data server the launcher started): w_pipe and r_pipe
// work as w_fd and r_fd, but the peer's end (end of file, EPIPE) is error
// 24 "r_fd"/"w_fd" and a read error the system error, as on a socket; the
// hang-up handler is never run. chn_srvpipe gives channel c these
// functions: 0; error 26 "chn_srvpipe" when c is not an open descriptor
// channel.
int w_pipe(ChanHandle h, const void* bytes, int n);
int r_pipe(ChanHandle h, void* bytes, int n);
int chn_srvpipe(int c);

// Socket kind. tcpwr sends every byte; tcprd receives exactly n bytes
// (interrupted calls are retried). 0; error 24 "tcpwr"/"tcprd" at the
// peer's end of stream (EPIPE, ECONNRESET, or end of stream before n
// bytes); the socket error mapped with an empty name.
int tcpwr(ChanHandle h, const void* bytes, int n);
int tcprd(ChanHandle h, void* bytes, int n);

// Copy kind: copies the bytes to / from the address held as the handle,
// when the handle is positive. Returns 0.
int w_copy(ChanHandle h, const void* bytes, int n);
int r_copy(ChanHandle h, void* bytes, int n);

// ---- shared rings (channel_ring.cpp) ----

constexpr int kRingCap = 65536;  // bytes of each direction of a server's ring
struct RingEnd;

// Requesting side: makes the shared object of two rings of `cap` bytes (a
// power of two, 64..2^24), maps it and makes its end in `zone`. Returns the
// object's descriptor (close-on-exec), to be handed to the server and then
// closed, with *end set; error 26 "ring_make" for a capacity out of range;
// the system error of the object; the memory error (nothing stays open).
int ring_make(ZoneHandle zone, int cap, RingEnd** end);

// Serving side: maps the object open on fd (given by the starter), checks
// its head and makes the end in `zone`; fd is closed in every case.
// Returns 0 with *end set; error 24 "ring" for an object that is not a
// ring (size, magic or capacity out of step); the system or memory error.
int ring_attach(ZoneHandle zone, int fd, RingEnd** end);

// Gives open channel c the ring: kind 5, every handle the end, the
// functions w_ring and r_ring. `watch` is the pipe end whose other end the
// peer holds (any event on it is the peer's end), `keep` the pipe end the
// peer watches (both closed with the channel, -1 for none). With
// `lifeline` the peer's end runs the hang-up handler as r_fd does, else it
// is error 24 "r_fd"/"w_fd" as on a server's pipes. Returns 0; error 26
// "chn_ring" when c is not open.
int chn_ring(int c, RingEnd* end, int watch, int keep, int lifeline);

// Unmaps the rings and closes the end's pipe ends; later calls on it fail
// with error 24. Null does nothing.
void ring_close(RingEnd* end);

// Ring kind. w_ring writes every byte, r_ring takes exactly n, each
// waiting (a short spin, then a sleep watched every 200 ms) as long as the
// peer lives. Errors: 24 "w_fd"/"r_fd" when the peer has gone (or the
// hang-up handler for a lifeline), 24 "ring" when its counts are garbage.
int w_ring(ChanHandle h, const void* bytes, int n);
int r_ring(ChanHandle h, void* bytes, int n);

// ---- moving and closing transports (channel_close.cpp) ----

// On a descriptor channel (request-write handle not negative): moves the
// reply-read descriptor onto `rfd` and the request-write descriptor onto
// `wfd` (closing the old ones) and keeps the new numbers as the read and
// write handles. Returns 0 (nothing to do for other channels); error 26
// "chnstd" when c is not open; the system error named "chnstd".
int chnstd(int c, int rfd, int wfd);

// Shuts down the sending side of the socket held as request-write handle
// and closes it; the handles become -1. Errors are ignored.
void clscnx(int c);
// The same for a socket held as a descriptor (on Linux the same call).
void clscfd(int c);

// Breaks channel c after a stream it cannot follow: closes its transport
// (clscnx for sockets and descriptors, the CBufs emptied for memory
// channels) and makes every later read or write on it fail with error 24
// "clschn". The record stays until chnfree. No-op when c is not open.
void clschn(int c);

}  // namespace tmr
