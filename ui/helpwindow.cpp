/*
 * Finds, maps and shows the program's HTML help. Free functions locate the help folder, map a
 * screen's entry to a page through the tab-separated pages.tsv, and attach that entry to a window
 * as a dynamic property that is found by walking up parent widgets. SearchHelp scans the rendered
 * text of each page. THelpWindow puts a button bar and search box above a splitter holding the hit
 * list and a QTextBrowser. Back and forward follow the browser's own history, and choosing a hit
 * opens its page and finds the searched text there.
 */
#include "ui/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/Global.h"

namespace {
const QString kContents = QStringLiteral("index.html");
// Empty means the default location; set through SetHelpDir.
QString helpDirOverride;

QString ReadPage(const QString &path) {
    QFile f(path);
    // A page that cannot be opened reads as empty text, so it yields no links and no search hit.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString TitleOf(const QString &html) {
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    // Empty when the page has no title element; the expression is compiled once.
    return title.match(html).captured(1).trimmed();
}

// The pages in the order the contents links them, then any others by name.
QStringList PagesInOrder(const QString &folder) {
    // The contents page always comes first. The character class stops at '#' and ':', so
    // href="a.html#x" yields a.html, while a link with a scheme such as http: is skipped.
    QStringList pages{kContents};
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+\\.html)"));
    for (const auto &m : link.globalMatch(ReadPage(folder + u'/' + kContents)))
        if (!pages.contains(m.captured(1))) pages << m.captured(1);
    // Pages the contents does not link follow, sorted by name, so every .html file in the folder
    // is listed exactly once.
    for (const QString &page : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (!pages.contains(page)) pages << page;
    return pages;
}
}  // namespace

void SetHelpDir(const QString &folder) {
    helpDirOverride = folder;
}

QString HelpDir() {
    if (!helpDirOverride.isEmpty()) return helpDirOverride;
    const QString exeDir = QCoreApplication::applicationDirPath();
    // An installed program looks one level above its own folder, and cleanPath removes the "..".
    return IsInstalled(exeDir) ? QDir::cleanPath(exeDir + QStringLiteral("/../share/tessaly/help"))
                               : exeDir + QStringLiteral("/help");
}

QString HelpPageFor(const QString &folder, const QString &entry) {
    QFile f(folder + QStringLiteral("/pages.tsv"));
    // A missing file, or no line for the entry, falls back to the contents page.
    if (f.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QStringList cells = line.trimmed().split(u'\t');
            // A line counts only with exactly two tab-separated cells; trimming also drops a
            // trailing carriage return, so files with Windows line ends still match.
            if (cells.size() == 2 && cells[0] == entry) return cells[1];
        }
    return kContents;
}

namespace {
const char *const kHelpEntry = "helpEntry";
}

void SetHelpEntry(QWidget *window, const QString &entry) {
    window->setProperty(kHelpEntry, entry);
}

QString HelpEntryOf(const QWidget *widget) {
    // Walks up the parents, so a child without an entry inherits the nearest one; a property
    // holding an empty string still stops the walk.
    for (; widget; widget = widget->parentWidget())
        if (const QVariant v = widget->property(kHelpEntry); v.isValid()) return v.toString();
    return {};
}

QList<HelpHit> SearchHelp(const QString &folder, const QString &text) {
    QList<HelpHit> hits;
    const QString wanted = text.trimmed();
    // Whitespace-only text finds nothing rather than every page.
    if (wanted.isEmpty()) return hits;
    for (const QString &page : PagesInOrder(folder)) {
        const QString html = ReadPage(folder + u'/' + page);
        QTextDocument doc;
        // Matching runs on the rendered plain text, so tag names and attribute values are not
        // searched.
        doc.setHtml(html);
        if (doc.toPlainText().contains(wanted, Qt::CaseInsensitive)) hits << HelpHit{page, TitleOf(html)};
    }
    return hits;
}

THelpWindow::THelpWindow(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window), folder_(folder) {
    setObjectName(QStringLiteral("Formhelp"));
    setWindowTitle(QStringLiteral("软件操作帮助 - 汽车会员操作说明"));
    // The window deletes itself on close, so a stored pointer to it is dangling afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 680);

    btnContents = new QPushButton(QStringLiteral("目录(&C)"), this);
    btnBack = new QPushButton(QStringLiteral("后退(&B)"), this);
    btnForward = new QPushButton(QStringLiteral("前进(&F)"), this);
    edSearch = new QLineEdit(this);
    edSearch->setPlaceholderText(QStringLiteral("输入要查找的内容，按回车"));
    edSearch->setClearButtonEnabled(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnContents);
    bar->addWidget(btnBack);
    bar->addWidget(btnForward);
    bar->addSpacing(16);
    auto *find = new QLabel(QStringLiteral("查找(&S):"), this);
    find->setBuddy(edSearch);
    bar->addWidget(find);
    bar->addWidget(edSearch, 1);

    listHits = new QListWidget(this);
    listHits->setMinimumWidth(160);
    browser = new QTextBrowser(this);
    // Relative sources given to setSource are looked up in the help folder.
    browser->setSearchPaths({folder});
    // External links open in the system browser instead of the help view.
    browser->setOpenExternalLinks(true);
    auto *split = new QSplitter(this);
    split->addWidget(listHits);
    split->addWidget(browser);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 780});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnContents, &QPushButton::clicked, this, [this] { Open(kContents); });
    connect(btnBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(btnForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, btnBack, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, btnForward, &QWidget::setEnabled);
    connect(edSearch, &QLineEdit::returnPressed, this, &THelpWindow::Search);
    connect(listHits, &QListWidget::itemActivated, this, &THelpWindow::OpenHit);
    // Both activation and a change of current row open the hit, so moving through the list with
    // the arrows shows each page.
    connect(listHits, &QListWidget::currentRowChanged, this, &THelpWindow::OpenHit);
    edSearch->setFocus();
}

void THelpWindow::Open(const QString &page) {
    // Only the file part is checked for existence; the anchor stays in the URL passed to
    // setSource.
    const QString file = page.section(u'#', 0, 0);
    if (!QFileInfo::exists(folder_ + u'/' + file)) {
        browser->setHtml(
            QStringLiteral("<h2>找不到帮助文件</h2><p>%1</p>").arg((folder_ + u'/' + file).toHtmlEscaped()));
        return;
    }
    browser->setSource(QUrl(page));
}

void THelpWindow::Search() {
    listHits->clear();
    const QList<HelpHit> hits = SearchHelp(folder_, edSearch->text());
    if (hits.isEmpty()) {
        listHits->addItem(QStringLiteral("（没有找到）"));
        // The not-found line cannot be selected and carries no page, so it opens nothing.
        listHits->item(0)->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const HelpHit &h : hits) {
        auto *item = new QListWidgetItem(h.title.isEmpty() ? h.page : h.title, listHits);
        item->setData(Qt::UserRole, h.page);
    }
    // Making the first hit current emits currentRowChanged, which opens it.
    listHits->setCurrentRow(0);
}

// Opens the chosen page at the first place the text appears.
void THelpWindow::OpenHit() {
    const QListWidgetItem *item = listHits->currentItem();
    // Items without page data, such as the not-found line, are ignored.
    if (!item || item->data(Qt::UserRole).toString().isEmpty()) return;
    Open(item->data(Qt::UserRole).toString());
    // Highlights the searched text, trimmed the same way SearchHelp trimmed it.
    browser->find(edSearch->text().trimmed());
}

void THelpWindow::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Down in the search box moves into the hit list only when it has items; otherwise the key
    // gets normal handling.
    if (e->key() == Qt::Key_Down && edSearch->hasFocus() && listHits->count() > 0) {
        listHits->setFocus();
        return;
    }
    QWidget::keyPressEvent(e);
}
