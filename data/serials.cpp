#include "data/serials.h"

#include "core/Global.h"
#include "core/clock.h"
#include "data/dbware.h"

namespace {
const char *const kLastSerialInCzb = "select max(jylsh) as expr1000 from fy_czb where jylsh like :jylsh";
const char *const kLastVoucherInXhhzb = "select max(pzhm) as expr1000 from fy_xhhzb where pzhm like :pzhm";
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

QString LastSerial(Tdbhouse &db, SerialKind kind, const QString &stem) {
    const QString pattern = stem + QLatin1Char('%');
    if (kind == SerialKind::Consumption)
        return db.Scalar(QString::fromLatin1(kLastVoucherInXhhzb), {{"pzhm", pattern}}).toString();
    return db.Scalar(QString::fromLatin1(kLastSerialInCzb), {{"jylsh", pattern}}).toString();
}
}  // namespace

QString NextSerial(Tdbhouse &db, SerialKind kind) {
    const QString stem = Prefix(kind) + Today().toString(QStringLiteral("yyMMdd")) + CurrentUserId;
    const QString last = LastSerial(db, kind, stem);
    if (last.isEmpty()) return stem + QStringLiteral("0001");

    // The sequence is whatever follows the stem: with the usual three-character operator number
    // that is characters 12-15, and a shorter or longer number does not shift it.
    bool ok = false;
    const int next = last.mid(stem.size()).toInt(&ok) + 1;
    if (!ok || next > kMaxDailySequence)
        throw DbError(
            db.CurrentOperation(),
            QString::fromLatin1(kind == SerialKind::Consumption ? kLastVoucherInXhhzb : kLastSerialInCzb),
            QStringLiteral("流水号 %1 之后无法再编号（每人每天最多 %2 笔）")
                .arg(last)
                .arg(kMaxDailySequence));
    return stem + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}
