#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorix::sql {

// What a statement does to the transaction of its session, as far as splitting cares: a part file
// that ends while a transaction may hold uncommitted work must commit it, or the session's end
// rolls the work back.
enum class TransactionEffect : std::uint8_t {
  None,
  Begin,           // START TRANSACTION; BEGIN, BEGIN WORK, BEGIN TRANSACTION
  End,             // COMMIT, ROLLBACK
  ImplicitCommit,  // DDL on tables, databases, views, routines, ...; LOCK TABLES
  AutocommitOff,   // SET autocommit, in any of its forms
  AutocommitOn,    // SET autocommit = 1 (commits what is open)
};

// What a statement does to whole databases, as far as splitting cares: after a DROP DATABASE the
// database a user imports into is gone until a statement creates or selects one.
enum class DatabaseEffect : std::uint8_t {
  None,
  Drop,    // DROP DATABASE, DROP SCHEMA
  Create,  // CREATE DATABASE, CREATE SCHEMA
};

// A step of an ACL entry as pg_dump writes one: SET SESSION AUTHORIZATION, the GRANT and REVOKE
// statements after it, and its RESET.
enum class AclStep : std::uint8_t {
  None,
  Authorization,  // SET SESSION AUTHORIZATION (and set_config of it)
  GrantOrRevoke,  // GRANT, REVOKE
};

// A call of pg_dump's large-object functions (lo_open, lowrite, lo_close).
enum class LargeObjectStep : std::uint8_t { None, Open, Write, Close };

// What a statement does to the temporary tables and prepared statements of its session.
enum class SessionObjectStep : std::uint8_t {
  None,
  MakesTable,     // CREATE TEMPORARY TABLE name
  DropsTables,    // DROP [TEMPORARY] TABLE[S] names
  Prepares,       // PREPARE name
  DropsPrepared,  // DEALLOCATE PREPARE name, DROP PREPARE name
  Executes,       // EXECUTE name
};

// What a statement does to psql's variables.
enum class PsqlVariableStep : std::uint8_t {
  None,
  Set,           // «\set NAME VALUE»
  Unset,         // «\unset NAME»
  SetFromQuery,  // a statement that «\gset» ends: its query's answer sets them
};

// Everything the rooms after core/sql ask of a part, told once, when the parser has read it (by
// `describePart`): its effect on the transaction and on whole databases, the setting it sets, its
// step of an ACL entry, of a large object, of the session's temporary tables and prepared
// statements and of psql's variables. Rows, heads and finishing clauses, the bulk of a dump, have
// next to nothing to tell: their description costs a few stores.
struct PartDescription {
  TransactionEffect transaction = TransactionEffect::None;
  DatabaseEffect database = DatabaseEffect::None;
  AclStep acl = AclStep::None;
  LargeObjectStep largeObject = LargeObjectStep::None;
  SessionObjectStep sessionObject = SessionObjectStep::None;
  PsqlVariableStep psqlVariable = PsqlVariableStep::None;
  // Of an INSERT head (or a COPY's): its rows follow it; false for a head ended by «;», a whole
  // statement.
  bool rowsFollow = false;
  // Of a SET: it changes the server or an account rather than the session (SET GLOBAL, SET
  // PERSIST, SET PASSWORD, …): it runs once, where it stands.
  bool serverWide = false;
  // Of a large object's write: how many bytes it writes, and whether they could be counted.
  bool largeObjectBytesKnown = true;
  std::uint64_t largeObjectBytes = 0;

  // The names a part tells of; most parts have none, and share no storage.
  struct Names {
    // Of a SET of a dialect whose SET sets one setting whole (PostgreSQL's): the setting, in lower
    // case («search_path», «session authorization», «all» for RESET ALL).
    std::string setting;
    // Of a SET or SELECT: the variables it sets from a query, «@a, @b».
    std::string setFromQuery;
    // Of lo_open: the object's OID as the call gives it.
    std::string largeObjectOid;
    // Of a session object's step: the names, as the statement gives them (without grave accents).
    std::vector<std::string> sessionObjects;
    // Of a psql variable's step: the variable («\set»), or those a query sets («:a, :b»).
    std::string psqlVariables;
  };
  std::shared_ptr<const Names> names;

  std::string_view setting() const noexcept { return names ? names->setting : std::string_view(); }
  std::string_view setFromQuery() const noexcept {
    return names ? names->setFromQuery : std::string_view();
  }
  std::string_view largeObjectOid() const noexcept {
    return names ? names->largeObjectOid : std::string_view();
  }
  std::string_view psqlVariables() const noexcept {
    return names ? names->psqlVariables : std::string_view();
  }
  const std::vector<std::string>& sessionObjects() const noexcept {
    static const std::vector<std::string> none;
    return names ? names->sessionObjects : none;
  }
};

}  // namespace halvorix::sql
