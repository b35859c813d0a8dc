/*
 * Checks which SET statements SessionSettings still gives back after a sequence of them was added.
 * Each case passes its statement texts one by one through add(), which parses a text into a
 * QueryPart and hands both to the object, then compares statements() with the expected list, text
 * and order included. The order of adding matters: a later statement can make an earlier one
 * superfluous, and a statement in between can prevent that by reading the variable.
 */
#include "core/sql/sessionsettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/rooms.h"
#include "tests/core/sql/partreaders.h"

namespace halvorix::test {
namespace {

using V = std::vector<std::string>;

// Adds a SET statement as the splitter does: the part the parser makes of it, and its text.
void add(SessionSettings& s, const std::string& statement) {
  const std::vector<QueryPart> parts = testing::partsOf(statement);
  // A failed ASSERT returns from this helper alone: the failure is recorded, but the calling loop
  // goes on with the next statement and this one is not added. The count is checked first because
  // parts[0] needs a part to exist.
  ASSERT_EQ(parts.size(), 1u) << statement;
  ASSERT_EQ(parts[0].type, QueryPartType::Set) << statement;
  s.add(parts[0], statement);
}

V repeat(const V& block, int times) {
  V out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

TEST(SessionSettings, DroppedOnlyWhenThatChangesNothing) {
  // The third statement puts back the value that the first one saved, so a second round leaves the
  // same state as one round. That is why 500 rounds, 1500 statements, must shrink to these three.
  const V table = {"/*!40101 SET @saved_cs_client     = @@character_set_client */;\n",
                   "/*!40101 SET character_set_client = utf8mb4 */;\n",
                   "/*!40101 SET character_set_client = @saved_cs_client */;\n"};
  const V routine = {
      "/*!50003 SET @saved_sql_mode       = @@sql_mode */ ;\n",
      "/*!50003 SET sql_mode              = 'STRICT_TRANS_TABLES,NO_ZERO_DATE' */ ;\n",
      "/*!50003 SET sql_mode              = @saved_sql_mode */ ;\n"};
  const V header = {
      "/*!40101 SET NAMES utf8mb4 */;\n",
      "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"};
  // The header's 2 statements and 50 rounds of 3 + 3 make 302 added. The two blocks touch
  // different variables, so taking turns must not hide the repeats: 8 are kept, the header and one
  // block of each.
  V tablesAndRoutines = header;
  for (int i = 0; i < 50; ++i) {
    tablesAndRoutines.insert(tablesAndRoutines.end(), table.begin(), table.end());
    tablesAndRoutines.insert(tablesAndRoutines.end(), routine.begin(), routine.end());
  }
  V headerTableRoutine = header;
  headerTableRoutine.insert(headerTableRoutine.end(), table.begin(), table.end());
  headerTableRoutine.insert(headerTableRoutine.end(), routine.begin(), routine.end());

  // A statement that replaces an earlier one stands at its own, later place: in the first SET ROLE
  // case «SET @a = 1» comes before «SET role DEFAULT», although a role was set before both.
  const struct {
    const char* what;
    V added, kept;
  } cases[] = {
      {"save, set, restore around every table", repeat(table, 500), table},
      {"tables and routines taking turns", tablesAndRoutines, headerTableRoutine},
      {"the same literal twice", {"SET a=1;\n", "SET a=1;\n"}, {"SET a=1;\n"}},
      // A literal assigned again later: the earlier statement changes nothing any more.
      {"an overwritten literal is dropped",
       {"SET a=1;\n", "SET a=2;\n", "SET a=1;\n"},
       {"SET a=1;\n"}},
      {"a variable set anew before every row is kept once",
       repeat({"SET @v = 7;\n", "SET @v = 8;\n"}, 1000),
       {"SET @v = 8;\n"}},
      {"a statement in between reads it",
       {"SET @a=1;\n", "SET @b=@a;\n", "SET @a=2;\n"},
       {"SET @a=1;\n", "SET @b=@a;\n", "SET @a=2;\n"}},
      {"only part of it is assigned again",
       {"SET @a=1, @b=2;\n", "SET @a=3;\n"},
       {"SET @a=1, @b=2;\n", "SET @a=3;\n"}},
      {"assigned again from a variable, not a literal",
       {"SET @a=1;\n", "SET @a=@c;\n"},
       {"SET @a=1;\n", "SET @a=@c;\n"}},
      {"a statement in between that could read anything",
       {"SET @a=1;\n", "SET @b=CONCAT(@a,'x');\n", "SET @a=2;\n"},
       {"SET @a=1;\n", "SET @b=CONCAT(@a,'x');\n", "SET @a=2;\n"}},
      {"distinct variables all stay",
       {"SET @v1=1;\n", "SET @v2=2;\n", "SET @v3=3;\n"},
       {"SET @v1=1;\n", "SET @v2=2;\n", "SET @v3=3;\n"}},
      {"system variables in versioned comments",
       {"/*!40101 SET sql_mode='' */;\n", "/*!40101 SET SESSION sql_mode='ANSI' */;\n"},
       {"/*!40101 SET SESSION sql_mode='ANSI' */;\n"}},
      {"arithmetic on a variable is not the same twice",
       {"SET @i = @i + 1;\n", "SET @i = @i + 1;\n"},
       {"SET @i = @i + 1;\n", "SET @i = @i + 1;\n"}},
      {"a function call is not the same twice",
       {"SET @t = RAND();\n", "SET @t = RAND();\n"},
       {"SET @t = RAND();\n", "SET @t = RAND();\n"}},
      {"a swap is not the same twice",
       {"SET @t = @a;\n", "SET @a = @b;\n", "SET @b = @t;\n", "SET @t = @a;\n", "SET @a = @b;\n",
        "SET @b = @t;\n"},
       {"SET @t = @a;\n", "SET @a = @b;\n", "SET @b = @t;\n", "SET @t = @a;\n", "SET @a = @b;\n",
        "SET @b = @t;\n"}},
      {"SET NAMES is kept as it comes",
       {"SET NAMES utf8;\n", "SET NAMES utf8;\n"},
       {"SET NAMES utf8;\n", "SET NAMES utf8;\n"}},
      {"the latest SET ROLE stands for the role, NONE and DEFAULT included",
       {"SET ROLE r;\n", "SET @a = 1;\n", "/*M!100203 SET ROLE NONE */;\n", "SET role DEFAULT;\n"},
       {"SET @a = 1;\n", "SET role DEFAULT;\n"}},
      {"SET ROLE ALL EXCEPT replaces a role too",
       {"SET ROLE r;\n", "SET ROLE ALL EXCEPT r;\n"},
       {"SET ROLE ALL EXCEPT r;\n"}},
      {"global settings are kept as they come",
       {"SET GLOBAL x = 1;\n", "SET GLOBAL x = 1;\n"},
       {"SET GLOBAL x = 1;\n", "SET GLOBAL x = 1;\n"}},
  };
  for (const auto& c : cases) {
    // A new object for each case, so that no statement of one case counts as an earlier one in the
    // next.
    SessionSettings s;
    for (const auto& statement : c.added) add(s, statement);
    EXPECT_EQ(s.statements(), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace halvorix::test
