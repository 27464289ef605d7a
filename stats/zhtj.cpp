#include "stats/zhtj.h"

#include "core/convert.h"
#include "data/dbware.h"

namespace {
const QString kConsumption = QStringLiteral("消费");

// `sql` with the operator condition when the range names one.
QString ForOperator(const QString &sql, const TakingsRange &range) {
    return range.czy.isEmpty() ? sql.arg(QString()) : sql.arg(QStringLiteral(" and czy= :czy"));
}

Params BindRange(const TakingsRange &range, const QVariant &from, const QVariant &to) {
    Params p{{"t0", from}, {"t1", to}};
    if (!range.czy.isEmpty()) p.append({QStringLiteral("czy"), range.czy});
    return p;
}
}  // namespace

QStringList TakingsLines(const Takings &t) {
    const std::pair<const char *, double> figures[] = {{"现金消费", t.cashConsumption},
                                                       {"充值交现金", t.cashTopUp},
                                                       {"微信消费", t.wechatConsumption},
                                                       {"支付宝消费", t.alipayConsumption},
                                                       {"微信充值交费", t.wechatTopUp},
                                                       {"支付宝充值交费", t.alipayTopUp},
                                                       {"储值卡消费", t.storedConsumption},
                                                       {"储值卡交费", t.storedTopUp},
                                                       {"信用卡消费", t.creditConsumption},
                                                       {"信用卡交费", t.creditTopUp},
                                                       {"代金卷消费", t.voucherConsumption},
                                                       {"代金卷交费", t.voucherTopUp},
                                                       {"总营业金额", t.turnover},
                                                       {"实收现金", t.cashReceived},
                                                       {"退卡金额", t.refunds}};
    QStringList lines;
    for (const auto &[caption, amount] : figures)
        lines << QString::fromUtf8(caption) + u'\t' + FormatGeneral(amount);
    return lines;
}

QDateTime TakingsBound(const QString &text, bool end) {
    const QString trimmed = text.trimmed();
    const QDateTime moment = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (moment.isValid()) return moment;
    const QDate day = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return {};
    return QDateTime(day, end ? QTime(23, 59, 59) : QTime(0, 0));
}

Takings ReadTakings(Tdbhouse &db, const TakingsRange &range) {
    // One pass over the range's payments, grouped by kind and method.
    TQuery &q = db.qsum;
    q.Open(
        ForOperator(QStringLiteral("select bz,sffs,sum(sfje) as sfje,sum(xsje) as xsje,sum(czkxhje) as czk,"
                                   "sum(xykxhje) as xyk,sum(djjxhje) as djj from fy_sffsb "
                                   "where sj>= :t0 and sj<= :t1%1 group by bz,sffs"),
                    range),
        BindRange(range, range.from, range.to));
    Takings t;
    double stored[2] = {}, credit[2] = {}, voucher[2] = {};
    for (q.First(); !q.Eof(); q.Next()) {
        const bool consumption = q.AsString(QStringLiteral("bz")) == kConsumption;
        const QString method = q.AsString(QStringLiteral("sffs"));
        const double received = q.AsFloat(QStringLiteral("xsje"));
        const int kind = consumption ? 0 : 1;
        if (method == QStringLiteral("现金") || method == QStringLiteral("联合结帐"))
            (consumption ? t.cashConsumption : t.cashTopUp) += received;
        else if (method == QStringLiteral("微信"))
            (consumption ? t.wechatConsumption : t.wechatTopUp) += received;
        else if (method == QStringLiteral("支付宝"))
            (consumption ? t.alipayConsumption : t.alipayTopUp) += received;
        stored[kind] += q.AsFloat(QStringLiteral("czk"));
        credit[kind] += q.AsFloat(QStringLiteral("xyk"));
        voucher[kind] += q.AsFloat(QStringLiteral("djj"));
        t.turnover += q.AsFloat(QStringLiteral("sfje"));
    }
    q.Close();
    t.storedConsumption = RoundTo(1, stored[0]);
    t.storedTopUp = RoundTo(1, stored[1]);
    t.creditConsumption = RoundTo(1, credit[0]);
    t.creditTopUp = RoundTo(1, credit[1]);
    t.voucherConsumption = RoundTo(1, voucher[0]);
    t.voucherTopUp = RoundTo(1, voucher[1]);
    t.turnover = RoundTo(1, t.turnover);
    t.cashReceived = t.cashConsumption + t.cashTopUp;
    // Refunds carry their day only: compared as dates, the first day of the range is in it.
    t.refunds = RoundTo(1, db.Scalar(ForOperator(QStringLiteral("select sum(tkje) from fy_tkb "
                                                                "where tkrq>= :t0 and tkrq<= :t1%1"),
                                                 range),
                                     BindRange(range, range.from.date(), range.to.date()))
                               .toDouble());
    return t;
}
