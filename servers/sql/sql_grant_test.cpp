// sql_grant_test.cpp - the grants of gvright by security level, through
// the recording dialect.
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

class SqlGrant : public SqlFixture {
 protected:
  // A level node "LEVELn" followed by description nodes naming
  // applications.
  int level(Unit& u, const char* text, std::initializer_list<const char*> apps) {
    int head = newep(&u.u, 353, stfstr(&u.u, text), 0, 0, 0, 0);
    int prev = head;
    for (const char* a : apps) {
      int n = newep(&u.u, 353, stfstr(&u.u, a), 0, 0, 0, 0);
      gtep(&u.u, prev)->next = static_cast<uint16_t>(n);
      prev = n;
    }
    return head;
  }
  std::vector<std::string> grants() {
    std::vector<std::string> out;
    for (auto& l : lines("execimm: ")) out.push_back(l.substr(9, l.size() - 9 - 3));
    return out;
  }
};

TEST_F(SqlGrant, ByLevel) {
  Unit u;
  int l0 = level(u, "LEVEL0", {"MUM"});
  ASSERT_EQ(gvright("APP", "ITEMS", &u.u, l0, nullptr, 1, 1), 0);
  EXPECT_EQ(grants(), (std::vector<std::string>{
                          "Grant Select, Insert, Update, Delete On APP.ITEMS to MUM_TMR_SYS",
                          "Grant Select On APP.SEQ_ITEMS to MUM_TMR_SYS"}));
  sqlrec::rec().log.clear();
  // Level 1 with two further nodes of the same name: granted once.
  Unit v;
  int l1 = level(v, "LEVEL1", {"OTHER", "OTHER"});
  ASSERT_EQ(gvright("APP", "ITEMS", &v.u, l1, "call ", 0, 0), 0);
  EXPECT_EQ(grants(), (std::vector<std::string>{
                          "Grant Select On APP.ITEMS to APP_TMR",
                          "Grant Select On APP.ITEMS to APP_TMR_H",
                          "Grant Select On APP.ITEMS to APP_TMR_R",
                          "Grant Select On APP.ITEMS to APP_TMR_RH",
                          "Grant Select On APP.ITEMS to OTHER_TMR",
                          "Grant Select On APP.ITEMS to OTHER_TMR_R",
                          "call SPQ5_APP_PROP_GRANT( 'APP', 'ITEMS' )"}));
}

TEST_F(SqlGrant, AFailedGrantToTheApplicationsRoleIsAnError) {
  Unit u;
  int l0 = level(u, "LEVEL0", {});
  sqlrec::rec().force_execimm = -E_ACCESS;
  EXPECT_EQ(gvright("APP", "ITEMS", &u.u, l0, nullptr, 0, 1), -E_ACCESS);
  // No grant to any other role followed.
  EXPECT_EQ(grants().size(), 1u);
  raz_err();
  Unit v;
  EXPECT_EQ(gvright("APP", "ITEMS", &v.u, level(v, "LEVEL7", {}), nullptr, 0, 1), -E_INVALID);
  raz_err();
  // A name that would change the statement is refused.
  Unit w;
  EXPECT_EQ(gvright("APP", "X to PUBLIC--", &w.u, level(w, "LEVEL0", {}), nullptr, 0, 1), -E_BOUNDS);
}

}  // namespace
}  // namespace tmr::sqltest
