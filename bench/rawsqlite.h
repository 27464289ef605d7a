#pragma once
// The engine's own limit: statements run directly through the sqlite3 library.

#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class RawSqlite {
  public:
    explicit RawSqlite(const std::string &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    // Runs a statement (prepared once, then reused) with text parameters bound in order, reads
    // every column of every row as its own type, and returns the number of rows.
    int Query(const char *sql, const std::vector<std::string> &params = {});
    // The sum of the numbers in `column` of the last query's rows.
    double ColumnSum(int column) const;
    // A text of the last query's first row.
    std::string FirstText(int column) const;
    void Exec(const char *sql);

  private:
    sqlite3_stmt *Prepared(const char *sql);
    sqlite3 *db_ = nullptr;
    std::map<std::string, sqlite3_stmt *> statements_;
    std::vector<double> sums_;
    std::vector<std::string> first_;
};
