/*
 * Turns statements written for SQLite into the numbered form the PostgreSQL server takes, then
 * runs them through libpq on one connection. ServerStatementFor rewrites the text and lists the
 * parameter names; ServerStatements::Run prepares each distinct text once, remembers its statement
 * name and parameter names, and sends the values as text alongside it. Each outcome comes back
 * wrapped in a ServerResult that owns the libpq result. That result turns cells into numbers,
 * booleans or text by the column's type oid, either one at a time or whole into a RowStore.
 */
#include "data/serverrows.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include <QLocale>

#include "data/rowstore.h"

namespace {
// Type oids of the values read as numbers.
enum : Oid { kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700 };

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// A value as the text the server reads it from; none for a null.
std::optional<QByteArray> ValueText(const QVariant &v) {
    // An invalid or null QVariant becomes a null pointer in Run, which the server reads as SQL
    // NULL.
    if (v.isNull()) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::QString:  // a null text is no value, as Qt's drivers bind it
            if (v.toString().isNull()) return std::nullopt;
            return v.toString().toUtf8();
        case QMetaType::Bool:
            // The server accepts "1" and "0" as boolean input, so one spelling serves boolean and
            // integer columns alike.
            return QByteArray(v.toBool() ? "1" : "0");
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest form that reads back as the same double, so no digits are lost or
            // invented.
            return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QByteArray:
            return v.toByteArray();
        default:
            return v.toString().toUtf8();
    }
}
}  // namespace

ServerStatement ServerStatementFor(const QString &sql) {
    ServerStatement statement;
    QString text;
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A doubled quote inside a literal flips the flag twice, so the literal stays quoted.
        if (c == u'\'') quoted = !quoted;
        // The check on the character before skips a "::type" cast. The second colon is preceded by
        // a colon, and the first is followed by a colon, which is no name character.
        const bool named = c == u':' && i + 1 < sql.size() && IsNameChar(sql[i + 1]) &&
                           !sql[i + 1].isDigit() && (i == 0 || sql[i - 1] != u':');
        const bool numbered = c == u'?' && i + 1 < sql.size() && sql[i + 1].isDigit();
        if (quoted || (!named && !numbered)) {
            text += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && IsNameChar(sql[end])) ++end;
        // For "?2" the name is "2", which Run matches against a value bound under the name "2".
        const QString name = sql.mid(i + 1, end - i - 1);
        // Each appearance of a name is a parameter of its own, as Qt's driver numbers them: the
        // server deduces one type per parameter, and a name may stand in columns of two types.
        const qsizetype number = numbered ? name.toInt() : statement.names.size() + 1;
        while (statement.names.size() < number) statement.names << QString();
        statement.names[number - 1] = name;
        text += u'$' + QString::number(number);
        // Points at the name's last character, so the loop's ++i goes on just after it.
        i = end - 1;
    }
    statement.text = text.toUtf8();
    return statement;
}

ServerResult::ServerResult(pg_result *result) : result_(result) {}

ServerResult::~ServerResult() {
    PQclear(result_);
}

bool ServerResult::Failed() const {
    const ExecStatusType status = PQresultStatus(result_);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

QString ServerResult::Error() const {
    return QString::fromUtf8(PQresultErrorMessage(result_)).trimmed();
}

QStringList ServerResult::FieldNames() const {
    QStringList names;
    for (int c = 0; c < PQnfields(result_); ++c) names << QString::fromUtf8(PQfname(result_, c));
    return names;
}

int ServerResult::Rows() const {
    return PQntuples(result_);
}

int ServerResult::Affected() const {
    // PQcmdTuples gives an empty string for commands that report no count, and atoi reads that as
    // 0.
    return std::atoi(PQcmdTuples(result_));
}

QVariant ServerResult::Value(int row, int column) const {
    // Checked first: a null cell's value is an empty string, which would read as false, 0 or empty
    // text.
    if (PQgetisnull(result_, row, column)) return {};
    const char *value = PQgetvalue(result_, row, column);
    switch (PQftype(result_, column)) {
        case kBool:
            return QVariant(value[0] == 't');
        case kInt2:
        case kInt4:
            return QVariant(std::atoi(value));
        case kInt8:
            return QVariant(qlonglong(std::atoll(value)));
        case kFloat4:
        case kFloat8:
        case kNumeric:
            // Numeric values are read as doubles.
            return QVariant(std::strtod(value, nullptr));
        default:
            return QVariant(QString::fromUtf8(value, PQgetlength(result_, row, column)));
    }
}

void ServerResult::ReadRows(RowStore &rows) const {
    const int count = PQntuples(result_), columns = PQnfields(result_);
    std::vector<Oid> types;
    // The column types are read once, not for each cell.
    for (int c = 0; c < columns; ++c) types.push_back(PQftype(result_, c));
    for (int r = 0; r < count; ++r) {
        rows.BeginRow(columns);
        for (int c = 0; c < columns; ++c) {
            const char *value = PQgetvalue(result_, r, c);
            if (PQgetisnull(result_, r, c)) {
                rows.AddNull();
                continue;
            }
            switch (types[std::size_t(c)]) {
                case kBool:
                    rows.AddVariant(QVariant(value[0] == 't'));
                    break;
                case kInt2:
                case kInt4:
                case kInt8:
                    // All integer widths go in as 64-bit, unlike Value, which keeps 2- and 4-byte
                    // integers as int.
                    rows.AddInteger(std::atoll(value));
                    break;
                case kFloat4:
                case kFloat8:
                case kNumeric:
                    rows.AddReal(std::strtod(value, nullptr));
                    break;
                default:
                    rows.AddText(value, PQgetlength(result_, r, c));
            }
        }
        rows.EndRow();
    }
}

std::unique_ptr<ServerResult> ServerStatements::Run(const QString &sql, const Values &values) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const ServerStatement statement = ServerStatementFor(sql);
        // A statement without parameters runs as it is: the server prepares no DDL, and a text of
        // several statements runs whole.
        if (statement.names.isEmpty())
            return std::make_unique<ServerResult>(PQexec(connection_, statement.text.constData()));
        // The names stay unique on this connection because prepared_ only ever grows.
        const QByteArray name = "tessaly" + QByteArray::number(prepared_.size() + 1);
        auto made = std::make_unique<ServerResult>(
            PQprepare(connection_, name.constData(), statement.text.constData(), 0, nullptr));
        // A failed prepare is not remembered, so the next Run with the same text prepares it
        // again.
        if (made->Failed()) return made;
        it = prepared_.insert(sql, {name, statement.names});
    }
    const QStringList &names = it->second;
    std::vector<std::optional<QByteArray>> texts;
    for (const QString &name : names) {
        QVariant value;
        for (const auto &v : values)
            if (v.first == name) value = v.second;
        texts.push_back(ValueText(value));
    }
    std::vector<const char *> pointers;
    // The pointers point into texts, which is not changed again before the call returns.
    for (const auto &t : texts) pointers.push_back(t ? t->constData() : nullptr);
    return std::make_unique<ServerResult>(PQexecPrepared(
        connection_, it->first.constData(), int(pointers.size()), pointers.data(), nullptr, nullptr, 0));
}
