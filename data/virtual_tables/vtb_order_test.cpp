// vtb_order_test.cpp - orders of a virtual table's declared keys.
#include "data/virtual_tables/vtb_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/mem/mem.h"

namespace tmr {
namespace {

struct Column {
  std::vector<double> values;
};

int load(void* ctx, int rec, int part, TypedValue* v) {
  auto* cols = static_cast<std::vector<Column>*>(ctx);
  double x = (*cols)[static_cast<size_t>(part)].values[static_cast<size_t>(rec)];
  if (x < 0) return seterr(E_TYPE, "load");  // a value that cannot be had
  v->type = VT_DOUBLE;
  v->real = x;
  return 0;
}

std::vector<int32_t> order_of(std::vector<Column> cols, std::vector<uint8_t> desc) {
  int32_t n = static_cast<int32_t>(cols[0].values.size());
  std::vector<int32_t> order(static_cast<size_t>(2 * n));
  EXPECT_EQ(vtb_order(order.data(), n, static_cast<int>(cols.size()), desc.data(), load, &cols), 0);
  // The second half is the first in reverse.
  for (int32_t i = 0; i < n; i++) EXPECT_EQ(order[static_cast<size_t>(n + i)], order[static_cast<size_t>(n - 1 - i)]);
  order.resize(static_cast<size_t>(n));
  return order;
}

TEST(VtbOrder, SortsByPartsWithDirectionsIntoATotalOrder) {
  struct Case {
    const char* what;
    std::vector<Column> cols;
    std::vector<uint8_t> desc;
    std::vector<int32_t> want;
  } cases[] = {
      {"ascending", {{{3, 1, 2}}}, {0}, {1, 2, 0}},
      {"descending: first is the highest", {{{3, 1, 2}}}, {1}, {0, 2, 1}},
      {"second part breaks ties", {{{1, 1, 0}}, {{5, 4, 9}}}, {0, 0}, {2, 1, 0}},
      {"descending second part", {{{1, 1, 0}}, {{5, 4, 9}}}, {0, 1}, {2, 0, 1}},
      // Doubles equal through their significant digits are one key: they
      // keep the record order, whatever the sort compares first.
      {"close doubles", {{{1.0 + 1e-12, 1.0, 0.5, 1.0 - 1e-12}}}, {0}, {2, 0, 1, 3}},
      {"unloadable first", {{{2, -1, 1}}}, {0}, {1, 2, 0}},
      {"equal keys by record number", {{{7, 7, 7}}}, {1}, {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(order_of(c.cols, c.desc), c.want) << c.what;
}

TEST(VtbOrder, RefusesMoreThanSixteenParts) {
  int32_t order[2];
  uint8_t desc[17] = {};
  raz_err();
  EXPECT_EQ(vtb_order(order, 1, 17, desc, load, nullptr), -E_NINDEX);
}

}  // namespace
}  // namespace tmr
