/*
 * Builds the customer vouchers as lists of positioned texts and rules in 1/96-inch pixels, then
 * prints or previews them. Each public layout function goes through LayoutFor. On the B5 strip, a
 * Strip function places cells at fixed designed x positions and widens them only where measured
 * text needs it. On a roll, ReceiptOf turns the voucher into a Receipt of caption/value pairs, a
 * table and totals, and ReceiptBody stacks it in one column on the roll's printed width. Flow is
 * the shared builder: it keeps a top cursor, makes each row as high as its tallest measured text,
 * and records the height as it goes. PageOf derives the page from the finished layout, and
 * PaintCopies scales layout pixels to the printer and paints each copy on its own page.
 */
#include "settlement/scpz.h"

#include <cmath>
#include <numeric>

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "core/Global.h"
#include "ui/printout.h"

namespace {
// Millimetres per layout pixel (about 0.2646). It sizes roll pages and turns a roll's printed
// width into pixels: 72 mm gives 272 px and 48 mm gives 181 px.
constexpr double kMmPerPixel = 25.4 / 96;

// Paper width and printed width of a roll, in millimetres.
struct Roll {
    double paper, printed;
};
// Any paper other than the 58 mm roll gets the 80 mm figures. Only the roll paths reach this,
// because PageOf and LayoutFor handle the B5 strip first.
Roll RollOf(VoucherPaper paper) {
    return paper == VoucherPaper::Roll58 ? Roll{58, 48} : Roll{80, 72};
}

// The same font is used to measure text (TextHeight, CellWidth) and to paint it, so measured sizes
// match what is drawn.
QFont VoucherFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Measuring and drawing take '\n' as a line break, so the items' '\r' separators become '\n'. The
// text is taken by value, so the caller's string keeps its '\r'.
QString PrintedText(QString text) {
    return text.replace('\r', '\n');
}

constexpr int kTextInset = 2;  // left and right, inside a box

// Height a box needs so that its wrapped text is drawn whole, not clipped through the glyphs.
int TextHeight(const QString &text, int width, int pixelSize, bool bold, Qt::Alignment align, int wrap) {
    // An empty text asks for no height, which leaves the caller's minimum in force.
    if (text.isEmpty()) return 0;
    const QFontMetrics metrics(VoucherFont(pixelSize, bold));
    // The box is the item's width less both insets and almost unbounded in height, so the result
    // is the full wrapped height. The 3 extra pixels give room under the last line.
    const QRect need = metrics.boundingRect(QRect(0, 0, width - 2 * kTextInset, 1 << 20), int(align) | wrap,
                                            PrintedText(text));
    return need.height() + 3;
}

// Builds a layout of `width` pixels, stacking items from the top.
class Flow {
  public:
    // y_ only moves down. Each item is placed at the cursor and Skip advances it, so
    // layout_.height is always the bottom of the last item.
    Flow(const QString &name, QMarginsF margins, int width) : width_(width) {
        layout_.name = name;
        layout_.margins = margins;
        layout_.width = width;
    }
    VoucherLayout &Layout() { return layout_; }
    // Rolls break a text too long for its box anywhere, so that nothing runs past the paper.
    void WrapAnywhere() { wrap_ = Qt::TextWrapAnywhere; }

    void Centred(const QString &text, int pixelSize, bool bold = false) {
        // The height is at least pixelSize + 8 (20 px text gives 28 px). A title that wraps takes
        // its measured height instead.
        const int height =
            std::max(pixelSize + 8, TextHeight(text, width_, pixelSize, bold, Qt::AlignCenter, wrap_));
        Add({QRect(0, y_, width_, height), text, pixelSize, bold, Qt::AlignCenter, false, wrap_});
        Skip(height);
    }
    // A line across the voucher.
    void Rule() {
        // A rule takes a 7-pixel band, and Paint draws its line through the band's middle row.
        VoucherItem item;
        item.box = QRect(0, y_, width_, 7);
        item.rule = true;
        Add(item);
        Skip(7);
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
        // Each '\r' line counts 15 px plus 3, so "余\r额" needs 33 px even before measuring.
        // Measured wrapping can raise this further.
        int height = minHeight;
        for (const Cell &c : cells) {
            height = std::max(height, int(c.text.count('\r') + 1) * 15 + 3);
            height = std::max(height, TextHeight(c.text, c.width, c.pixelSize, c.bold, c.align, wrap_));
        }
        // Every cell of the row gets the same height, so ruled frames side by side line up.
        for (const Cell &c : cells)
            Add({QRect(c.x, y_, c.width, height), c.text, c.pixelSize, c.bold, c.align, ruled, wrap_});
        Skip(height);
    }
    // One full-width cell with at least lines*15+3 pixels: 1 line gives 18 px and 2 lines give 33
    // px.
    void Line(const QString &text, int lines = 1) { Row({{0, width_, text}}, false, lines * 15 + 3); }
    // Also serves as blank space, for example before a signature line.
    void Skip(int pixels) {
        y_ += pixels;
        layout_.height = y_;
    }

  private:
    // Items keep the order they were added in, which Paint and Texts follow.
    void Add(const VoucherItem &item) { layout_.items << item; }
    VoucherLayout layout_;
    int width_;
    int y_ = 0;
    // Word wrap by default. WrapAnywhere changes it only for items added afterwards.
    int wrap_ = Qt::TextWordWrap;
};

QString Jz() {
    return QStringLiteral("记帐:") + CurrentOperator;
}

void ShopFooter(Flow &f) {
    // These rows are added even when a shop line is empty, so each keeps its minimum height. The
    // address row gets two lines (33 px).
    f.Line(ShopParams.strgsdh);
    f.Line(ShopParams.strgsdz, 2);
    f.Line(ShopParams.strqtxx);
}

// The vertical caption "余" over "额" beside the amount in words.
void AmountInWordsRow(Flow &f, const QString &words, int width) {
    // The two caption cells take 74 px and the amount in words takes the rest, so `width` must
    // exceed 74. All three cells are framed.
    f.Row({{0, 24, QStringLiteral("余\r额"), false, 12, Qt::AlignCenter},
           {24, 50, QStringLiteral("人民币\r(大写)"), false, 12, Qt::AlignCenter},
           {74, width - 74, words}},
          true);
}

// Width a cell needs so that its widest line is drawn whole.
int CellWidth(const QString &text, int pixelSize = 12, bool bold = false) {
    // Measures each '\r'-separated line after conversion and keeps the widest one.
    const QFontMetrics metrics(VoucherFont(pixelSize, bold));
    int widest = 0;
    for (const QString &line : PrintedText(text).split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Adds both insets (4 px) plus 2 spare pixels, so the widest line is not clipped at the edge.
    return widest + 2 * kTextInset + 2;
}

// The columns of the lines table, as wide as their widest text; the name column takes what is
// left of the voucher's designed width.
struct LineColumns {
    int name = 0, price = 0, qty = 0, amount = 0;
    int Width() const { return name + price + qty + amount; }
};

// The same texts are measured by LineColumnsOf and drawn by LinesTable, so the columns fit what is
// printed. The name is wrapped by WrapProductName and the amount is masked by MaskAmount.
QStringList LineTexts(const ConsumptionVoucherLine &l) {
    return {WrapProductName(l.spmc), QString::number(l.zhdj, 'g', 15), QString::number(l.sl, 'g', 15),
            MaskAmount(l.hjje)};
}

LineColumns LineColumnsOf(const QList<ConsumptionVoucherLine> &lines, int designWidth) {
    // Starts from the captions, so no column is narrower than its header.
    int widths[4] = {CellWidth(QStringLiteral("名称")), CellWidth(QStringLiteral("单价")),
                     CellWidth(QStringLiteral("数量")), CellWidth(QStringLiteral("金额"))};
    for (const ConsumptionVoucherLine &l : lines) {
        const QStringList texts = LineTexts(l);
        for (int i = 0; i < 4; ++i) widths[i] = std::max(widths[i], CellWidth(texts[i]));
    }
    LineColumns c{widths[0], widths[1], widths[2], widths[3]};
    // Worked example: design 173 with number columns 40, 30 and 45 gives a name column of at least
    // 58. Wider names make the table wider than the design.
    c.name = std::max(c.name, designWidth - c.price - c.qty - c.amount);
    return c;
}

void LinesTable(Flow &f, const QList<ConsumptionVoucherLine> &lines, const LineColumns &c) {
    // The x positions are running sums of the column widths, so `price` starts where the name
    // column ends.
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
        // A rule has no text. Only its horizontal line is drawn.
        if (item.rule) {
            const int y = item.box.center().y();
            p.drawLine(item.box.left(), y, item.box.right(), y);
            continue;
        }
        p.setFont(VoucherFont(item.pixelSize, item.bold));
        // The frame sits on the box edges, while the text is inset 2 px on each side.
        if (item.ruled) p.drawRect(item.box);
        p.drawText(item.box.adjusted(kTextInset, 0, -kTextInset, 0), int(item.align) | item.wrap,
                   PrintedText(item.text));
    }
}

QPageLayout PageOf(const VoucherLayout &layout) {
    // Only the B5 strip uses a fixed page size. Every roll page is cut to fit its voucher.
    if (layout.paper != VoucherPaper::B5Strip) {
        // The page is as long as the voucher, so that the printer feeds no blank paper.
        const QMarginsF &m = layout.margins;
        // Worked example: a 400 px layout on an 80 mm roll gives 105.8 mm plus 3 mm top and 8 mm
        // bottom, so the page is 116.8 mm long.
        const QSizeF size(RollOf(layout.paper).paper, layout.height * kMmPerPixel + m.top() + m.bottom());
        return QPageLayout(QPageSize(size, QPageSize::Millimeter, layout.name, QPageSize::ExactMatch),
                           QPageLayout::Portrait, m, QPageLayout::Millimeter);
    }
    QMarginsF margins = layout.margins;
    // dleft is given in layout pixels and is converted here to millimetres. Layouts with
    // shopLeftMargin false keep their designed margin.
    if (layout.shopLeftMargin) margins.setLeft(ShopParams.dleft * kMmPerPixel);
    return QPageLayout(QPageSize(QPageSize::JisB5), QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

// Layout pixels on the printer's resolution.
void PaintCopies(QPrinter &printer, QPainter &p, const VoucherLayout &layout, int copies) {
    // Worked example: a 203 dpi printer gives a scale of about 2.115.
    const double scale = printer.resolution() / 96.0;
    for (int i = 0; i < copies; ++i) {
        // Every copy after the first starts on a new page.
        if (i > 0) printer.newPage();
        // save/restore keeps the scale from compounding from copy to copy.
        p.save();
        p.scale(scale, scale);
        Paint(p, layout);
        p.restore();
    }
}
}  // namespace

QStringList VoucherLayout::Texts() const {
    QStringList texts;
    // Rule items add an empty string, so there is one entry per item.
    for (const VoucherItem &item : items) texts << item.text;
    return texts;
}

// Worked example: "abcdefghijkl" gives "abcdefghij\rkl".
QString WrapProductName(const QString &name) {
    QString result, line;
    int bytes = 0;
    for (const QChar c : name) {
        const int width = c.unicode() < 0x80 ? 1 : 2;
        // The test looks at the bytes already in the line plus one. That allows ten ASCII
        // characters per line but five Chinese ones: with 8 bytes, 8+1 ≤ 10 lets the fifth in and
        // makes 10. The non-empty check means every line takes at least one character.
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
    // Worked examples: 5.5 gives "05.50". 123.4 gives "123.40", because 5 is only a minimum width.
    // -3 gives "-03.00", because the sign is added after the absolute value is formatted.
    const QString digits = QString::asprintf("%05.2f", std::fabs(value));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

namespace {
// The balance layout's rows hold two caption/value pairs side by side; a half is as wide as
// its widest pair needs.
int BalanceHalfWidth(const ConsumptionVoucher &v, int designHalf) {
    // The captions are the fixed widths of StripConsumption's balance rows (34, 30 and 40). The
    // half grows until the widest caption plus value fits.
    int half = designHalf;
    for (const auto &[caption, value] :
         {std::pair{34, v.khkh}, {30, v.czrq}, {34, v.khmc}, {30, v.bccz}, {40, v.xye}, {40, v.yye}})
        half = std::max(half, caption + CellWidth(value));
    return half;
}

VoucherLayout StripConsumption(const ConsumptionVoucher &v) {
    // The designed widths of the two layouts, in layout pixels.
    const int designWidth = v.withBalance ? 200 : 173;
    // These columns only decide the voucher's width. They are computed again on the final width
    // further down.
    const LineColumns columns = LineColumnsOf(v.lines, designWidth);
    int width = std::max(designWidth, columns.Width());
    // Doubling the half makes room for both caption/value pairs of every balance row.
    if (v.withBalance) width = std::max(width, 2 * BalanceHalfWidth(v, designWidth / 2));
    Flow f = v.withBalance ? Flow("Tscpzxhfm", {0.21, 2.86, 0.21, 2.33}, width)
                           : Flow("Tscpzxhfm2", {0.21, 1.53, 0.74, 1.53}, width);
    f.Centred(ShopParams.strgsmc, 19);
    f.Centred(QStringLiteral("消费凭证表"), 19);
    f.Row({{0, 30, QStringLiteral("NO:"), true, 15}, {30, width - 30, v.czpzh}});
    if (v.withBalance) {
        // Integer half. The right-hand cells take width - half, so an odd pixel goes to the right.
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
    // Computed on the final width, so the name column takes any extra width that the balance rows
    // or a wide table added.
    LinesTable(f, v.lines, LineColumnsOf(v.lines, width));
    f.Row({{0, width / 2, Jz()}, {width / 2, width / 2, QStringLiteral("金额小计:") + v.qsum}});
    f.Line(v.qrss);
    f.Line(QStringLiteral("..."));
    // The print time appears only on the layout without the balance box.
    if (!v.withBalance) f.Row({{0, width, v.qsj, false, 12, Qt::AlignRight | Qt::AlignVCenter}});
    ShopFooter(f);
    return f.Layout();
}

VoucherLayout StripCount(const CountVoucher &v) {
    // The cells are fixed at 60 + 133 = 193 px. shopLeftMargin is off, so PageOf keeps this
    // layout's designed left margin.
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

VoucherLayout StripTopUp(const TopUpVoucher &v) {
    // The cells are fixed at 60 + 138 = 198 px. The same width goes to the amount-in-words row.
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

VoucherLayout StripIssue(const IssueVoucher &v) {
    // The cells are fixed to sum to 184 px. Unlike the other strips, this one has no title line
    // and no operator line.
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

// The same vouchers on a roll: one column of captions and values, the lines as a table whose
// number columns are as wide as their widest text. The B5 strip's redemption voucher is made the
// same way, on the strip's width.
struct Receipt {
    Receipt(const QString &name, const QString &title) : name(name), title(title) {}
    QString name, title;
    // Shown at the top in one caption column.
    QList<std::pair<QString, QString>> head;  // caption, value
    QStringList tableHeader;                  // the name column, then number columns
    // Each row needs as many texts as tableHeader, because Table indexes them by header position.
    QList<QStringList> tableRows;
    QList<std::pair<QString, QString>> totals;
    QStringList notes;  // whole lines; empty ones are left out
    bool signature = false;
    bool operatorLine = true;
    QString printedAt;
};

// A value too long to stand in one line beside its caption goes under it.
void Pairs(Flow &f, const QList<std::pair<QString, QString>> &pairs, int width) {
    // The caption column is as wide as the widest caption across all pairs, so the values line up.
    // An empty list adds nothing.
    int caption = 0;
    for (const auto &[c, v] : pairs) caption = std::max(caption, CellWidth(c));
    for (const auto &[c, v] : pairs) {
        // Worked example: on 272 px with a 60 px caption, a value up to 212 px stays beside its
        // caption. A longer one gets its own right-aligned full-width row.
        if (CellWidth(v) <= width - caption) {
            f.Row({{0, caption, c}, {caption, width - caption, v}});
            continue;
        }
        f.Row({{0, width, c}});
        f.Row({{0, width, v, false, 12, Qt::AlignRight | Qt::AlignVCenter}});
    }
}

// The number columns stand at the right edge, after the name when it fits beside them in one line
// (and the paper leaves room for five characters there); else the name has a row of its own above
// them. Numbers too wide for one row go one to a row under their captions.
void Table(Flow &f, const QStringList &header, const QList<QStringList> &rows, int width) {
    constexpr auto right = Qt::AlignRight | Qt::AlignVCenter;
    // widths[0] stays 0. The name column is never measured here, because it takes what the numbers
    // leave.
    QList<int> widths(header.size(), 0);
    for (int i = 1; i < header.size(); ++i) {
        widths[i] = CellWidth(header[i]);
        for (const QStringList &row : rows) widths[i] = std::max(widths[i], CellWidth(row[i]));
    }
    const int numbers = std::accumulate(widths.cbegin() + 1, widths.cend(), 0);
    // When the number columns alone are wider than the paper, each row becomes its name followed
    // by "caption:" value pairs.
    if (numbers > width) {
        for (const QStringList &row : rows) {
            f.Row({{0, width, row[0]}});
            QList<std::pair<QString, QString>> pairs;
            for (int i = 1; i < header.size(); ++i) pairs << std::pair{header[i] + u':', row[i]};
            Pairs(f, pairs, width);
        }
        return;
    }
    const int name = width - numbers;
    // The name column counts as wide enough only when it can hold five sample Chinese characters.
    // Otherwise every name goes on its own row.
    const bool nameBeside = name >= CellWidth(QStringLiteral("精洗打蜡内"));
    const auto row = [&](const QStringList &texts, bool withName) {
        QList<Flow::Cell> cells;
        if (withName) cells << Flow::Cell{0, name, texts[0]};
        // x starts at the name column's right edge and advances by each column's width. Numbers
        // are right-aligned so their digits line up.
        for (int i = 1, x = name; i < texts.size(); x += widths[i++])
            cells << Flow::Cell{x, widths[i], texts[i], false, 12, right};
        f.Row(cells);
    };
    // The header's name caption is shown only if it fits the name column.
    row(header, name >= CellWidth(header[0]));
    f.Rule();
    for (const QStringList &texts : rows) {
        // Decided row by row: a name wider than the column moves to a full-width row above that
        // row's numbers.
        const bool beside = nameBeside && CellWidth(texts[0]) <= name;
        if (!beside) f.Row({{0, width, texts[0]}});
        row(texts, beside);
    }
}

void ReceiptBody(Flow &f, const Receipt &r, int width) {
    // The order is fixed: shop name, title, head, optional table, totals, notes, signature,
    // operator, print time, then the shop lines.
    f.Centred(ShopParams.strgsmc, 16, true);
    f.Centred(r.title, 14, true);
    f.Rule();
    Pairs(f, r.head, width);
    if (!r.tableHeader.isEmpty()) {
        f.Rule();
        Table(f, r.tableHeader, r.tableRows, width);
    }
    f.Rule();
    Pairs(f, r.totals, width);
    for (const QString &note : r.notes)
        if (!note.isEmpty()) f.Line(note);
    if (r.signature) {
        f.Line(QStringLiteral("持卡人签名:"));
        // 24 px of blank space for the holder to sign in.
        f.Skip(24);
    }
    if (r.operatorLine) f.Line(Jz());
    if (!r.printedAt.isEmpty()) f.Line(r.printedAt);
    f.Rule();
    // Only non-empty shop lines are printed here, each centred.
    for (const QString &line : {ShopParams.strgsdh, ShopParams.strgsdz, ShopParams.strqtxx})
        if (!line.isEmpty()) f.Centred(line, 12);
}

VoucherLayout ReceiptLayout(const Receipt &r, VoucherPaper paper) {
    const Roll roll = RollOf(paper);
    // The unprinted part of the roll is split between left and right: 4 mm on 80 mm paper and 5 mm
    // on 58 mm paper. Top and bottom are 3 mm and 8 mm.
    const double side = (roll.paper - roll.printed) / 2;
    const int width = int(roll.printed / kMmPerPixel);
    Flow f(r.name, {side, 3, side, 8}, width);
    f.Layout().paper = paper;
    f.Layout().shopLeftMargin = false;
    // Must be set before the body is built, because Flow applies it only to items added later.
    f.WrapAnywhere();
    ReceiptBody(f, r, width);
    return f.Layout();
}

QString Captioned(const QString &caption) {
    // Adds an ASCII colon unless the caption already ends in an ASCII or full-width one: "金额"
    // gives "金额:".
    return caption.endsWith(u':') || caption.endsWith(u'：') ? caption : caption + u':';
}

QString Figure(double value) {
    // Up to 15 significant digits with no trailing zeros: 2.50 gives "2.5".
    return QString::number(value, 'g', 15);
}

Receipt ReceiptOf(const ConsumptionVoucher &v) {
    Receipt r{v.withBalance ? QStringLiteral("Tscpzxhfm") : QStringLiteral("Tscpzxhfm2"),
              QStringLiteral("消费凭证表")};
    r.head = {{QStringLiteral("NO:"), v.czpzh}};
    // The layout without the balance box shows only the voucher number in its head.
    if (v.withBalance)
        r.head += {{QStringLiteral("卡号:"), v.khkh},  {QStringLiteral("姓名:"), v.khmc},
                   {QStringLiteral("日期:"), v.czrq},  {Captioned(v.bcczje), v.bccz},
                   {QStringLiteral("原余额:"), v.yye}, {QStringLiteral("现余额:"), v.xye},
                   {QStringLiteral("余额大写:"), v.dx}};
    r.tableHeader = {QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("数量"),
                     QStringLiteral("金额")};
    for (const ConsumptionVoucherLine &l : v.lines)
        r.tableRows << QStringList{l.spmc, Figure(l.zhdj), Figure(l.sl), QString::number(l.hjje, 'f', 2)};
    r.totals = {{QStringLiteral("金额小计:"), v.qsum}};
    r.notes = {v.qrss};
    r.printedAt = v.qsj;
    return r;
}

Receipt ReceiptOf(const CountVoucher &v) {
    Receipt r{QStringLiteral("TFormcsxhbb"), QStringLiteral("次数消费凭证表")};
    r.head = {{QStringLiteral("NO:"), v.czpzh},
              {QStringLiteral("卡号:"), v.khkh},
              {QStringLiteral("日期:"), v.czrq},
              {QStringLiteral("姓名:"), v.khmc}};
    r.totals = {{Captioned(v.bcczje), v.bccz}, {QStringLiteral("总余次数:"), v.yye}};
    r.signature = true;
    return r;
}

Receipt ReceiptOf(const TopUpVoucher &v) {
    Receipt r{QStringLiteral("Tscpzfm"), QStringLiteral("充值凭证表")};
    r.head = {{QStringLiteral("NO:"), v.czpzh},
              {QStringLiteral("卡号:"), v.khkh},
              {QStringLiteral("日期:"), v.czrq},
              {QStringLiteral("姓名:"), v.khmc}};
    r.totals = {{Captioned(v.bcczje), v.bccz},
                {QStringLiteral("原余额:"), v.yye},
                {QStringLiteral("余额:"), v.xye},
                {QStringLiteral("余额大写:"), v.dx}};
    r.notes = {v.qcs, v.qcs2};
    r.signature = true;
    return r;
}

Receipt ReceiptOf(const IssueVoucher &v) {
    Receipt r{QStringLiteral("Tcxbbfm"), QStringLiteral("发卡凭证")};
    r.head = {{QStringLiteral("卡号:"), v.kh},
              {QStringLiteral("日期:"), v.bkrq},
              {QStringLiteral("姓名:"), v.ckr},
              {QStringLiteral("经办人:"), v.jbr}};
    r.totals = {{QStringLiteral("充值金额:"), v.cxx},
                {QStringLiteral("(大写)"), v.cxd},
                {QStringLiteral("余额:"), v.gzxx},
                {QStringLiteral("(大写)"), v.gzdx}};
    r.notes = {v.qcs};
    r.signature = true;
    r.operatorLine = false;  // the clerk is named as 经办人
    return r;
}

Receipt ReceiptOf(const RedemptionVoucher &v) {
    Receipt r{QStringLiteral("Tdhpzfm"), QStringLiteral("积分兑换凭证")};
    r.head = {{QStringLiteral("卡号:"), v.khkh},
              {QStringLiteral("姓名:"), v.khmc},
              {QStringLiteral("时间:"), v.sj}};
    r.tableHeader = {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("积分")};
    for (const RedemptionVoucherLine &l : v.lines)
        r.tableRows << QStringList{l.spmc, Figure(l.dhsl), Figure(l.dhjf)};
    r.totals = {{QStringLiteral("本次兑换积分:"), v.used}, {QStringLiteral("剩余积分:"), v.left}};
    r.signature = true;
    return r;
}

// The B5 strip has no design of its own for a redemption: the receipt on the strip's width.
VoucherLayout StripRedemption(const RedemptionVoucher &v) {
    // Paper stays B5Strip, the shop left margin stays on, and wrapping stays at words, because
    // ReceiptLayout is not used here.
    constexpr int width = 193;
    Flow f(QStringLiteral("Tdhpzfm"), {0.21, 2.33, 0.21, 2.33}, width);
    ReceiptBody(f, ReceiptOf(v), width);
    return f.Layout();
}

template <class Voucher>
VoucherLayout LayoutFor(const Voucher &v, VoucherPaper paper, VoucherLayout (*strip)(const Voucher &)) {
    // Picks the designed strip for B5 paper, or else the receipt built by the matching ReceiptOf
    // overload.
    return paper == VoucherPaper::B5Strip ? strip(v) : ReceiptLayout(ReceiptOf(v), paper);
}
}  // namespace

VoucherPaper CounterVoucherPaper() {
    // A null Global, or any setting other than "80" or "58", gives the B5 strip.
    const QString paper = Global ? Global->voucherpaper : QString();
    if (paper == QLatin1String("80")) return VoucherPaper::Roll80;
    if (paper == QLatin1String("58")) return VoucherPaper::Roll58;
    return VoucherPaper::B5Strip;
}

VoucherLayout ConsumptionVoucherLayout(const ConsumptionVoucher &v, VoucherPaper paper) {
    return LayoutFor(v, paper, StripConsumption);
}

VoucherLayout CountVoucherLayout(const CountVoucher &v, VoucherPaper paper) {
    return LayoutFor(v, paper, StripCount);
}

VoucherLayout TopUpVoucherLayout(const TopUpVoucher &v, VoucherPaper paper) {
    return LayoutFor(v, paper, StripTopUp);
}

VoucherLayout IssueVoucherLayout(const IssueVoucher &v, VoucherPaper paper) {
    return LayoutFor(v, paper, StripIssue);
}

VoucherLayout RedemptionVoucherLayout(const RedemptionVoucher &v, VoucherPaper paper) {
    return LayoutFor(v, paper, StripRedemption);
}

bool PrintVoucher(const VoucherLayout &layout, int copies) {
    // Zero or negative copies print nothing but still report success.
    if (copies <= 0) return true;
    // The page comes from the layout itself, so a roll page matches this voucher's height.
    return PrintDirect(PageOf(layout),
                       [&](QPrinter &printer, QPainter &p) { PaintCopies(printer, p, layout, copies); });
}

bool PrintVoucher(const VoucherLayout &layout) {
    // The shop's configured number of copies.
    return PrintVoucher(layout, ShopParams.dyfs);
}

void PreviewVoucher(const VoucherLayout &layout) {
    // The preview always shows a single copy.
    PrintPreview(PageOf(layout), [&](QPrinter &printer, QPainter &p) { PaintCopies(printer, p, layout, 1); });
}
