#pragma once
// Statements sent directly through libpq, as Tessaly's data module words them for a server.

#include <map>

#include "bench/rawengine.h"

struct pg_conn;

class RawPq : public RawEngine {
  public:
    // `conninfo`: a libpq connection string or URI.
    explicit RawPq(const std::string &conninfo);
    ~RawPq() override;
    RawPq(const RawPq &) = delete;
    RawPq &operator=(const RawPq &) = delete;

    int Query(const char *sql, const std::vector<std::string> &params = {}) override;
    double ColumnSum(int column) const override;
    std::string FirstText(int column) const override;
    void Exec(const char *sql) override;
    void BeginWrite() override;

  private:
    struct Statement {
        std::string name;
        std::vector<int> values;  // for each parameter, the index of its value
    };
    // The statement prepared for `sql`.
    const Statement &Prepared(const char *sql);
    pg_conn *conn_ = nullptr;
    std::map<std::string, Statement> statements_;
    std::vector<double> sums_;
    std::vector<std::string> first_;
};
