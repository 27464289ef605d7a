#include "settlement/scpz.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "core/Global.h"
#include "ui/printout.h"

namespace {
constexpr double kMmPerPixel = 25.4 / 96;

QFont VoucherFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString PrintedText(QString text) {
    return text.replace('\r', '\n');
}

constexpr int kTextInset = 2;  // left and right, inside a box

// Height a box needs so that its wrapped text is drawn whole, not clipped through the glyphs.
int TextHeight(const QString &text, int width, int pixelSize, bool bold, Qt::Alignment align) {
    if (text.isEmpty()) return 0;
    const QFontMetrics metrics(VoucherFont(pixelSize, bold));
    const QRect need = metrics.boundingRect(QRect(0, 0, width - 2 * kTextInset, 1 << 20),
                                            int(align) | Qt::TextWordWrap, PrintedText(text));
    return need.height() + 3;
}

// Builds a layout of `width` pixels, stacking items from the top.
class Flow {
  public:
    Flow(const QString &name, QMarginsF margins, int width) : width_(width) {
        layout_.name = name;
        layout_.margins = margins;
    }
    VoucherLayout &Layout() { return layout_; }

    void Centred(const QString &text, int pixelSize, bool bold = false) {
        const int height =
            std::max(pixelSize + 8, TextHeight(text, width_, pixelSize, bold, Qt::AlignCenter));
        Add({QRect(0, y_, width_, height), text, pixelSize, bold, Qt::AlignCenter, false});
        Skip(height);
    }
    // Cells side by side: {x, width, text}; the row is as high as its tallest text.
    struct Cell {
        int x, width;
        QString text;
        bool bold = false;
        int pixelSize = 12;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };
    void Row(const QList<Cell> &cells, bool ruled = false, int minHeight = 18) {
        int height = minHeight;
        for (const Cell &c : cells) {
            height = std::max(height, int(c.text.count('\r') + 1) * 15 + 3);
            height = std::max(height, TextHeight(c.text, c.width, c.pixelSize, c.bold, c.align));
        }
        for (const Cell &c : cells)
            Add({QRect(c.x, y_, c.width, height), c.text, c.pixelSize, c.bold, c.align, ruled});
        Skip(height);
    }
    void Line(const QString &text, int lines = 1) { Row({{0, width_, text}}, false, lines * 15 + 3); }
    void Skip(int pixels) {
        y_ += pixels;
        layout_.height = y_;
    }

  private:
    void Add(const VoucherItem &item) { layout_.items << item; }
    VoucherLayout layout_;
    int width_;
    int y_ = 0;
};

QString Jz() {
    return QStringLiteral("记帐:") + CurrentOperator;
}

void ShopFooter(Flow &f) {
    f.Line(ShopParams.strgsdh);
    f.Line(ShopParams.strgsdz, 2);
    f.Line(ShopParams.strqtxx);
}

// The vertical caption "余" over "额" beside the amount in words.
void AmountInWordsRow(Flow &f, const QString &words, int width) {
    f.Row({{0, 24, QStringLiteral("余\r额"), false, 12, Qt::AlignCenter},
           {24, 50, QStringLiteral("人民币\r(大写)"), false, 12, Qt::AlignCenter},
           {74, width - 74, words}},
          true);
}

// Width a cell needs so that its widest line is drawn whole.
int CellWidth(const QString &text, int pixelSize = 12, bool bold = false) {
    const QFontMetrics metrics(VoucherFont(pixelSize, bold));
    int widest = 0;
    for (const QString &line : PrintedText(text).split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 2 * kTextInset + 2;
}

// The columns of the lines table, as wide as their widest text; the name column takes what is
// left of the voucher's designed width.
struct LineColumns {
    int name = 0, price = 0, qty = 0, amount = 0;
    int Width() const { return name + price + qty + amount; }
};

QStringList LineTexts(const ConsumptionVoucherLine &l) {
    return {WrapProductName(l.spmc), QString::number(l.zhdj, 'g', 15), QString::number(l.sl, 'g', 15),
            MaskAmount(l.hjje)};
}

LineColumns LineColumnsOf(const QList<ConsumptionVoucherLine> &lines, int designWidth) {
    int widths[4] = {CellWidth(QStringLiteral("名称")), CellWidth(QStringLiteral("单价")),
                     CellWidth(QStringLiteral("数量")), CellWidth(QStringLiteral("金额"))};
    for (const ConsumptionVoucherLine &l : lines) {
        const QStringList texts = LineTexts(l);
        for (int i = 0; i < 4; ++i) widths[i] = std::max(widths[i], CellWidth(texts[i]));
    }
    LineColumns c{widths[0], widths[1], widths[2], widths[3]};
    c.name = std::max(c.name, designWidth - c.price - c.qty - c.amount);
    return c;
}

void LinesTable(Flow &f, const QList<ConsumptionVoucherLine> &lines, const LineColumns &c) {
    const int price = c.name, qty = price + c.price, amount = qty + c.qty;
    f.Row({{0, c.name, QStringLiteral("名称")},
           {price, c.price, QStringLiteral("单价")},
           {qty, c.qty, QStringLiteral("数量")},
           {amount, c.amount, QStringLiteral("金额")}});
    for (const ConsumptionVoucherLine &l : lines) {
        const QStringList texts = LineTexts(l);
        f.Row({{0, c.name, texts[0]},
               {price, c.price, texts[1]},
               {qty, c.qty, texts[2]},
               {amount, c.amount, texts[3]}});
    }
}

void Paint(QPainter &p, const VoucherLayout &layout) {
    for (const VoucherItem &item : layout.items) {
        p.setFont(VoucherFont(item.pixelSize, item.bold));
        if (item.ruled) p.drawRect(item.box);
        p.drawText(item.box.adjusted(kTextInset, 0, -kTextInset, 0), int(item.align) | Qt::TextWordWrap,
                   PrintedText(item.text));
    }
}

QPageLayout PageOf(const VoucherLayout &layout) {
    QMarginsF margins = layout.margins;
    if (layout.shopLeftMargin) margins.setLeft(ShopParams.dleft * kMmPerPixel);
    return QPageLayout(QPageSize(QPageSize::JisB5), QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

// Layout pixels on the printer's resolution.
void PaintCopies(QPrinter &printer, QPainter &p, const VoucherLayout &layout, int copies) {
    const double scale = printer.resolution() / 96.0;
    for (int i = 0; i < copies; ++i) {
        if (i > 0) printer.newPage();
        p.save();
        p.scale(scale, scale);
        Paint(p, layout);
        p.restore();
    }
}
}  // namespace

QStringList VoucherLayout::Texts() const {
    QStringList texts;
    for (const VoucherItem &item : items) texts << item.text;
    return texts;
}

QString WrapProductName(const QString &name) {
    QString result, line;
    int bytes = 0;
    for (const QChar c : name) {
        const int width = c.unicode() < 0x80 ? 1 : 2;
        if (!line.isEmpty() && bytes + 1 > 10) {
            result += line + '\r';
            line.clear();
            bytes = 0;
        }
        line += c;
        bytes += width;
    }
    return result + line;
}

QString MaskAmount(double value) {
    const QString digits = QString::asprintf("%05.2f", std::fabs(value));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

// The balance layout's rows hold two caption/value pairs side by side; a half is as wide as
// its widest pair needs.
int BalanceHalfWidth(const ConsumptionVoucher &v, int designHalf) {
    int half = designHalf;
    for (const auto &[caption, value] :
         {std::pair{34, v.khkh}, {30, v.czrq}, {34, v.khmc}, {30, v.bccz}, {40, v.xye}, {40, v.yye}})
        half = std::max(half, caption + CellWidth(value));
    return half;
}

VoucherLayout ConsumptionVoucherLayout(const ConsumptionVoucher &v) {
    const int designWidth = v.withBalance ? 200 : 173;
    const LineColumns columns = LineColumnsOf(v.lines, designWidth);
    int width = std::max(designWidth, columns.Width());
    if (v.withBalance) width = std::max(width, 2 * BalanceHalfWidth(v, designWidth / 2));
    Flow f = v.withBalance ? Flow("Tscpzxhfm", {0.21, 2.86, 0.21, 2.33}, width)
                           : Flow("Tscpzxhfm2", {0.21, 1.53, 0.74, 1.53}, width);
    f.Centred(ShopParams.strgsmc, 19);
    f.Centred(QStringLiteral("消费凭证表"), 19);
    f.Row({{0, 30, QStringLiteral("NO:"), true, 15}, {30, width - 30, v.czpzh}});
    if (v.withBalance) {
        const int half = width / 2;
        f.Row({{0, 34, QStringLiteral(" 卡号")},
               {34, half - 34, v.khkh},
               {half, 30, QStringLiteral("日期")},
               {half + 30, width - half - 30, v.czrq}},
              true);
        f.Row({{0, 34, QStringLiteral("姓名")},
               {34, half - 34, v.khmc},
               {half, 30, v.bcczje},
               {half + 30, width - half - 30, v.bccz}},
              true);
        f.Row({{0, 40, QStringLiteral("现余额")},
               {40, half - 40, v.xye},
               {half, 40, QStringLiteral("原余额")},
               {half + 40, width - half - 40, v.yye}},
              true);
        AmountInWordsRow(f, v.dx, width);
    }
    LinesTable(f, v.lines, LineColumnsOf(v.lines, width));
    f.Row({{0, width / 2, Jz()}, {width / 2, width / 2, QStringLiteral("金额小计:") + v.qsum}});
    f.Line(v.qrss);
    f.Line(QStringLiteral("..."));
    if (!v.withBalance) f.Row({{0, width, v.qsj, false, 12, Qt::AlignRight | Qt::AlignVCenter}});
    ShopFooter(f);
    return f.Layout();
}

VoucherLayout CountVoucherLayout(const CountVoucher &v) {
    Flow f("TFormcsxhbb", {0.05, 2.33, 0.05, 2.33}, 193);
    f.Layout().shopLeftMargin = false;
    f.Centred(ShopParams.strgsmc, 20);
    f.Centred(QStringLiteral("次数消费凭证表"), 20);
    f.Row({{0, 30, QStringLiteral("NO!"), true}, {30, 163, v.czpzh}});
    f.Row({{0, 60, QStringLiteral("卡号")}, {60, 133, v.khkh}});
    f.Row({{0, 60, QStringLiteral("日期")}, {60, 133, v.czrq}});
    f.Row({{0, 60, QStringLiteral("姓名")}, {60, 133, v.khmc}});
    f.Row({{0, 60, v.bcczje}, {60, 133, v.bccz}});
    f.Row({{0, 60, QStringLiteral("总余次数")}, {60, 133, v.yye}});
    f.Line(QStringLiteral("持卡人签名:"));
    f.Skip(12);
    f.Line(Jz());
    ShopFooter(f);
    return f.Layout();
}

VoucherLayout TopUpVoucherLayout(const TopUpVoucher &v) {
    Flow f("Tscpzfm", {0.21, 2.33, 0.21, 2.33}, 198);
    f.Centred(ShopParams.strgsmc, 20);
    f.Centred(QStringLiteral("充值凭证表"), 20);
    f.Row({{0, 30, QStringLiteral("NO!"), true}, {30, 168, v.czpzh}});
    f.Row({{0, 60, QStringLiteral("卡号")}, {60, 138, v.khkh}});
    f.Row({{0, 60, QStringLiteral("日期")}, {60, 138, v.czrq}});
    f.Row({{0, 60, QStringLiteral("姓名")}, {60, 138, v.khmc}});
    f.Row({{0, 60, v.bcczje}, {60, 138, v.bccz}});
    f.Row({{0, 60, QStringLiteral("余额")}, {60, 138, v.xye}});
    f.Row({{0, 60, QStringLiteral("原余额")}, {60, 138, v.yye}});
    AmountInWordsRow(f, v.dx, 198);
    f.Line(v.qcs);
    f.Line(v.qcs2);
    f.Line(QStringLiteral("持卡人签名:"));
    f.Skip(12);
    f.Line(Jz());
    ShopFooter(f);
    return f.Layout();
}

VoucherLayout IssueVoucherLayout(const IssueVoucher &v) {
    Flow f("Tcxbbfm", {0.21, 1.53, 0.21, 1.53}, 184);
    f.Centred(ShopParams.strgsmc, 16);
    f.Row({{0, 40, QStringLiteral("卡号")}, {40, 144, v.kh}});
    f.Row({{0, 40, QStringLiteral("日期:")}, {40, 144, v.bkrq}});
    f.Row({{0, 40, QStringLiteral("姓名")}, {40, 144, v.ckr}});
    f.Row({{0, 50, QStringLiteral("经办人:")}, {50, 134, v.jbr}});
    f.Row({{0, 64, QStringLiteral("充值金额:")}, {64, 120, v.cxx}});
    f.Row({{0, 50, QStringLiteral("(大写)")}, {50, 134, v.cxd}});
    f.Row({{0, 40, QStringLiteral("余额:")}, {40, 144, v.gzxx}});
    f.Row({{0, 50, QStringLiteral("(大写)")}, {50, 134, v.gzdx}});
    f.Line(v.qcs);
    f.Line(QStringLiteral("签名"));
    f.Skip(12);
    ShopFooter(f);
    return f.Layout();
}

bool PrintVoucher(const VoucherLayout &layout, int copies) {
    if (copies <= 0) return true;
    return PrintDirect(PageOf(layout),
                       [&](QPrinter &printer, QPainter &p) { PaintCopies(printer, p, layout, copies); });
}

bool PrintVoucher(const VoucherLayout &layout) {
    return PrintVoucher(layout, ShopParams.dyfs);
}

void PreviewVoucher(const VoucherLayout &layout) {
    PrintPreview(PageOf(layout), [&](QPrinter &printer, QPainter &p) { PaintCopies(printer, p, layout, 1); });
}
