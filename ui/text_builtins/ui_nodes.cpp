// ui_nodes.cpp - the room's built-in functions in a node table.
#include "lang/parse/parse.h"
#include "ui/formats/formats.h"
#include "ui/terminal/terminal.h"
#include "ui/text_builtins/text_builtins.h"

namespace tmr {

int ui_nodes(NodeTable* t) {
  struct Row {
    int code;
    NodeFn fn;
  };
  const Row rows[] = {{FN_GRAPH_S, graph_f}, {FN_TAB_S, tab_f}, {FN_XCRYPT, xcrypt_f},
                    {FN_FORMAT_S, format_f}, {FN_INPMODE, inpmode_f}};
  for (const Row& r : rows) {
    int e = node_set(t, r.code, r.fn);
    if (e < 0) return e;
  }
  return 0;
}

}  // namespace tmr
