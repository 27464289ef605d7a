#include "data/serials.h"

#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"

namespace {
// The stem and exactly four digits: a range over the column's index (the stem is no pattern, so an
// operator number holding "%" or "_" matches only itself) and a test of the tail, which leaves out
// the serials of a longer operator number that starts with this one ("77" and "777").
const char *const kLastSerialInCzb =
    "select max(jylsh) as expr1000 from fy_czb where jylsh between :first and :last "
    "and substr(jylsh, :tail) glob '[0-9][0-9][0-9][0-9]'";
const char *const kLastVoucherInXhhzb =
    "select max(pzhm) as expr1000 from fy_xhhzb where pzhm between :first and :last "
    "and substr(pzhm, :tail) glob '[0-9][0-9][0-9][0-9]'";
constexpr int kMaxDailySequence = 9999;

QString Prefix(SerialKind kind) {
    switch (kind) {
        case SerialKind::CardIssue:
            return QStringLiteral("BK");
        case SerialKind::CountTopUp:
            return QStringLiteral("CS");
        case SerialKind::StoredValueTopUp:
            return QStringLiteral("CZ");
        case SerialKind::Consumption:
            return QStringLiteral("XH");
    }
    return {};
}

QString LastSerialSql(SerialKind kind) {
    return QString::fromLatin1(kind == SerialKind::Consumption ? kLastVoucherInXhhzb : kLastSerialInCzb);
}

QString LastSerial(Tdbhouse &db, SerialKind kind, const QString &stem) {
    const Params range = {{"first", stem + QStringLiteral("0000")},
                          {"last", stem + QStringLiteral("9999")},
                          {"tail", int(stem.size()) + 1}};
    return db.Scalar(LastSerialSql(kind), range).toString();
}
}  // namespace

QString NextSerial(Tdbhouse &db, SerialKind kind) {
    const QString stem = Prefix(kind) + Today().toString(QStringLiteral("yyMMdd")) + CurrentUserId;
    const QString last = LastSerial(db, kind, stem);
    if (last.isEmpty()) return stem + QStringLiteral("0001");

    // The sequence is whatever follows the stem: with the usual three-character operator number
    // that is characters 12-15, and a shorter or longer number does not shift it.
    const int next = last.mid(stem.size()).toInt() + 1;
    if (next > kMaxDailySequence)
        throw DbError(db.CurrentOperation(), LastSerialSql(kind),
                      QStringLiteral("流水号 %1 之后无法再编号（每人每天最多 %2 笔）")
                          .arg(last)
                          .arg(kMaxDailySequence));
    return stem + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}
