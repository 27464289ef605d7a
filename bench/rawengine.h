#pragma once
// The engine's own limit: statements sent directly through the engine's C library, beside the
// same work done by Tessaly.

#include <string>
#include <vector>

class RawEngine {
  public:
    virtual ~RawEngine() = default;
    // Runs a statement (prepared once, then reused) with text parameters bound in order, reads
    // every column of every row as its own type, and returns the number of rows.
    virtual int Query(const char *sql, const std::vector<std::string> &params = {}) = 0;
    // The sum of the numbers in `column` of the last query's rows.
    virtual double ColumnSum(int column) const = 0;
    // A text of the last query's first row.
    virtual std::string FirstText(int column) const = 0;
    virtual void Exec(const char *sql) = 0;
    // Begins a transaction that writes, as Tessaly begins one on this engine.
    virtual void BeginWrite() = 0;
};
