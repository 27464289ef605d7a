/*
 * Builds the label and value rows of the shift takings report and paints them on one JIS B5
 * portrait page. Lines turns the stored period, operator, takings figures and print time into text
 * pairs, and Print lays out the shop name, a bold centred title and a rule above those pairs. The
 * caller fills shop, range, operator_, takings and printed before calling Print, since both
 * methods only read them.
 */
#include "stats/zhpjbb.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "core/convert.h"
#include "data/dbware.h"
#include "ui/printout.h"

// The result holds 17 rows: period and operator first, then the fourteen money figures in the
// order of this table, then the print time.
QList<std::pair<QString, QString>> TFormzhpjbb::Lines() const {
    const Takings &t = takings;
    const std::pair<const char *, double> figures[] = {
        {"现金消费:", t.cashConsumption},      {"现金交费:", t.cashTopUp},
        {"微信消费:", t.wechatConsumption},    {"微信交费:", t.wechatTopUp},
        {"支付宝消费:", t.alipayConsumption},  {"支付宝交费:", t.alipayTopUp},
        {"储值卡消费:", t.storedConsumption},  {"储值卡交费:", t.storedTopUp},
        {"信用卡消费:", t.creditConsumption},  {"信用卡交费:", t.creditTopUp},
        {"代金卷消费:", t.voucherConsumption}, {"代金卷交费:", t.voucherTopUp},
        {"总营业金额:", t.turnover},           {"实收现金:", t.cashReceived},
    };
    QList<std::pair<QString, QString>> lines{{QStringLiteral("统计时间:"), range},
                                             {QStringLiteral("操作员:"), operator_}};
    // The labels are UTF-8 literals, so they are converted with fromUtf8; each amount goes through
    // FormatMoney.
    for (const auto &[label, amount] : figures) lines.append({QString::fromUtf8(label), FormatMoney(amount)});
    lines.append({QStringLiteral("打印时间:"),
                  DateText(printed.date()) + u' ' + printed.time().toString(QStringLiteral("HH:mm:ss"))});
    return lines;
}

bool TFormzhpjbb::Print() const {
    const QPageLayout page(QPageSize(QPageSize::JisB5), QPageLayout::Portrait, QMarginsF(20, 15, 20, 15),
                           QPageLayout::Millimeter);
    const auto lines = Lines();
    return PrintDirect(page, [this, &lines](QPrinter &printer, QPainter &p) {
        // The printable rectangle is shifted so its top-left corner is (0,0), the origin the
        // painter uses on the printer.
        const QRectF area =
            printer.pageLayout()
                .paintRectPixels(printer.resolution())
                .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(10);
        p.setFont(font);
        // One row is 1.8 font heights; half of it also serves as the gap between a label and its
        // value.
        const double line = QFontMetricsF(font, &printer).height() * 1.8;
        p.drawText(QRectF(area.left(), area.top(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   shop);
        QFont title = font;
        title.setPointSize(16);
        title.setBold(true);
        p.setFont(title);
        // Drawing continues one row below the shop line.
        double y = area.top() + line;
        const double titleHeight = QFontMetricsF(title, &printer).height() * 1.6;
        p.drawText(QRectF(area.left(), y, area.width(), titleHeight), Qt::AlignCenter,
                   QStringLiteral("综合票据表"));
        y += titleHeight;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setFont(font);
        // Labels are right-aligned in the left 30% of the width; values start half a row further
        // right. With an area 1000 px wide and a 40 px row, labels end at 300 and values begin at
        // 320.
        const double labelWidth = area.width() * 0.3;
        for (const auto &[label, value] : lines) {
            p.drawText(QRectF(area.left(), y, labelWidth, line), Qt::AlignRight | Qt::AlignVCenter, label);
            p.drawText(
                QRectF(area.left() + labelWidth + line / 2, y, area.width() - labelWidth - line / 2, line),
                Qt::AlignLeft | Qt::AlignVCenter, value);
            y += line;
        }
    });
}
