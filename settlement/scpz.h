#pragma once
// The printed vouchers handed to the customer: consumption, count consumption, top-up, card issue
// and points redemption. Each is built as a list of positioned items in layout pixels (1/96 inch)
// for the counter's paper: the leftmost strip of a B5 page, or a roll of 80 or 58 mm whose page is
// as long as the voucher. The shop lines (name, phone, address, other information) and "记帐:"
// (the current operator) are filled from ShopParams and CurrentOperator when a layout is built.

#include <QList>
#include <QMarginsF>
#include <QRect>
#include <QString>

enum class VoucherPaper { B5Strip, Roll80, Roll58 };
// The paper this counter's settings name (Global->voucherpaper).
VoucherPaper CounterVoucherPaper();

// One printed text in layout pixels; '\r' in `text` starts a new line.
struct VoucherItem {
    QRect box;
    QString text;
    int pixelSize = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool ruled = false;  // drawn with a frame
    // How a text wider than its box breaks: at words, or (on rolls) anywhere.
    int wrap = Qt::TextWordWrap;
    bool rule = false;  // no text: a line across the middle of the box
};

struct VoucherLayout {
    QString name;  // the layout's own name ("Tscpzfm", …)
    VoucherPaper paper = VoucherPaper::B5Strip;
    int width = 0;               // layout pixels; on a roll, the printed width of the paper
    QMarginsF margins;           // designed margins in millimetres
    bool shopLeftMargin = true;  // the left margin is ShopParams.dleft (in layout pixels)
    QList<VoucherItem> items;
    int height = 0;
    // The printed text of the items, top to bottom (for checks and logs).
    QStringList Texts() const;
};

// Consumption voucher: with the balance box (stored-value payments, "Tscpzxhfm") or without
// ("Tscpzxhfm2").
struct ConsumptionVoucherLine {
    QString spmc;
    double zhdj = 0, sl = 0, hjje = 0;
};
struct ConsumptionVoucher {
    bool withBalance = false;
    QString czpzh, khkh, khmc, czrq;  // balance layout: number, card, name, date "YY-MM-DD"
    QString bcczje = QStringLiteral("金额"), bccz;
    QString yye, xye, dx;  // balance before, after, after in words
    QList<ConsumptionVoucherLine> lines;
    QString qsum;  // the total of the lines
    QString qrss;  // "收款金额:" + amount
    QString qsj;   // print time (layout without balance)
};

// Count consumption voucher ("TFormcsxhbb"); always printed with its designed left margin.
struct CountVoucher {
    QString czpzh, khkh, czrq, khmc;
    QString bcczje = QStringLiteral("消费次数"), bccz;
    QString yye;  // remaining counts
};

// Top-up voucher ("Tscpzfm").
struct TopUpVoucher {
    QString czpzh;  // empty before the top-up is saved
    QString khkh, czrq, khmc;
    QString bcczje = QStringLiteral("本次充值"), bccz;
    QString xye, yye, dx;
    QString qcs, qcs2;  // count lines, empty when no counts were sold
};

// Card-issue voucher ("Tcxbbfm").
struct IssueVoucher {
    QString kh, bkrq, ckr, jbr;
    QString cxx, cxd;    // deposit "0.00" and in words
    QString gzxx, gzdx;  // spendable balance "0.00" and in words
    QString qcs;         // count line, may be empty
};

// Points redemption voucher ("Tdhpzfm").
struct RedemptionVoucherLine {
    QString spmc;
    double dhsl = 0, dhjf = 0;  // units, points for them
};
struct RedemptionVoucher {
    QString khkh, khmc, sj;  // card, name, time of the redemption
    QList<RedemptionVoucherLine> lines;
    QString used, left;  // points spent, points left on the card
};

VoucherLayout ConsumptionVoucherLayout(const ConsumptionVoucher &v,
                                       VoucherPaper paper = CounterVoucherPaper());
VoucherLayout CountVoucherLayout(const CountVoucher &v, VoucherPaper paper = CounterVoucherPaper());
VoucherLayout TopUpVoucherLayout(const TopUpVoucher &v, VoucherPaper paper = CounterVoucherPaper());
VoucherLayout IssueVoucherLayout(const IssueVoucher &v, VoucherPaper paper = CounterVoucherPaper());
VoucherLayout RedemptionVoucherLayout(const RedemptionVoucher &v, VoucherPaper paper = CounterVoucherPaper());

// Product names on consumption vouchers: a line takes characters while its length in bytes
// (two per Chinese character) plus one is at most 10; lines are joined with '\r'.
QString WrapProductName(const QString &name);
// An amount with the mask "00.00" (5.5 → "05.50").
QString MaskAmount(double value);

// `copies` copies (ShopParams.dyfs by default) sent to the printer without preview, one page
// each; nothing for 0 or less. False (after ShowError) when the printer cannot start.
bool PrintVoucher(const VoucherLayout &layout, int copies);
bool PrintVoucher(const VoucherLayout &layout);
// The voucher in the print preview.
void PreviewVoucher(const VoucherLayout &layout);
