#include "bench/rawpq.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>

#include <QString>

#include "data/dbware.h"
#include "data/serverrows.h"

namespace {
// Type oids of the number columns.
bool IsNumber(Oid type) {
    return type == 20 || type == 21 || type == 23 || type == 700 || type == 701 || type == 1700;
}

void Check(PGresult *result, pg_conn *conn) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const std::string message = PQerrorMessage(conn);
    PQclear(result);
    throw std::runtime_error(message);
}
}  // namespace

RawPq::RawPq(const std::string &conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
}

RawPq::~RawPq() {
    PQfinish(conn_);
}

const RawPq::Statement &RawPq::Prepared(const char *sql) {
    Statement &st = statements_[sql];
    if (st.name.empty()) {
        st.name = "raw" + std::to_string(statements_.size());
        // The text and parameter numbering Tessaly's data module sends. The values come in the
        // order SQLite numbers them: a name by its first appearance, "?N" as N.
        const ServerStatement statement = ServerStatementFor(ServerDialect(QString::fromUtf8(sql)));
        QStringList firsts;
        for (const QString &name : statement.names) {
            bool number = false;
            const int n = name.toInt(&number);
            if (!firsts.contains(name)) firsts << name;
            st.values.push_back(number ? n - 1 : int(firsts.indexOf(name)));
        }
        PGresult *result = PQprepare(conn_, st.name.c_str(), statement.text.constData(), 0, nullptr);
        Check(result, conn_);
        PQclear(result);
    }
    return st;
}

int RawPq::Query(const char *sql, const std::vector<std::string> &params) {
    const Statement &st = Prepared(sql);
    std::vector<const char *> values;
    // An empty text goes as no value: the server takes no empty text for a number, where SQLite
    // stores it as it is.
    for (int index : st.values) {
        const std::string &p = params.at(std::size_t(index));
        values.push_back(p.empty() ? nullptr : p.c_str());
    }
    PGresult *result =
        PQexecPrepared(conn_, st.name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
    Check(result, conn_);
    const int rows = PQntuples(result), columns = PQnfields(result);
    sums_.assign(std::size_t(columns), 0.0);
    first_.assign(std::size_t(columns), std::string());
    volatile std::size_t sink = 0;
    // Each value read as what it is, as a program reading the row would.
    for (int c = 0; c < columns; ++c) {
        const bool number = IsNumber(PQftype(result, c));
        for (int r = 0; r < rows; ++r) {
            if (PQgetisnull(result, r, c)) continue;
            const char *value = PQgetvalue(result, r, c);
            if (number) {
                sums_[std::size_t(c)] += std::strtod(value, nullptr);
            } else {
                std::string text(value, std::size_t(PQgetlength(result, r, c)));
                sink = sink + text.size();
                if (r == 0) first_[std::size_t(c)] = std::move(text);
            }
        }
    }
    PQclear(result);
    return rows;
}

double RawPq::ColumnSum(int column) const {
    return column >= 0 && std::size_t(column) < sums_.size() ? sums_[std::size_t(column)] : 0;
}

std::string RawPq::FirstText(int column) const {
    return column >= 0 && std::size_t(column) < first_.size() ? first_[std::size_t(column)] : std::string();
}

void RawPq::Exec(const char *sql) {
    PGresult *result = PQexec(conn_, sql);
    Check(result, conn_);
    PQclear(result);
}

void RawPq::BeginWrite() {
    // The same lock Tessaly's writing transactions take on a server.
    Exec("BEGIN");
    Exec("select pg_advisory_xact_lock(1414743129)");
}
