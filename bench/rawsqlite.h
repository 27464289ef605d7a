/*
 * Declares the sqlite3 engine, which owns one connection and its prepared statements, so copying
 * is deleted.
 */
#pragma once
// Statements run directly through the sqlite3 library.

#include <map>

#include "bench/rawengine.h"

struct sqlite3;
struct sqlite3_stmt;

class RawSqlite : public RawEngine {
  public:
    explicit RawSqlite(const std::string &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    int Query(const char *sql, const std::vector<std::string> &params = {}) override;
    double ColumnSum(int column) const override;
    std::string FirstText(int column) const override;
    void Exec(const char *sql) override;
    // BEGIN IMMEDIATE takes the write lock when the transaction starts, not at its first write.
    void BeginWrite() override { Exec("BEGIN IMMEDIATE"); }

  private:
    sqlite3_stmt *Prepared(const char *sql);
    sqlite3 *db_ = nullptr;
    // Keyed by SQL text; each statement is finalized in the destructor.
    std::map<std::string, sqlite3_stmt *> statements_;
    std::vector<double> sums_;
    std::vector<std::string> first_;
};
