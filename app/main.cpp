#include "app/main.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/login.h"
#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/database.h"
#include "data/dbfiles.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"
#include "data/upgrades.h"
#include "maintenance/qtcs.h"
#include "maintenance/xtbf.h"
#include "operators/rights.h"
#include "reminders/smsdevice.h"
#include "reminders/xtts.h"
#include "ui/helpwindow.h"
#include "ui/messages.h"
#include "ui/rightcheck.h"
#include "ui/ts.h"

TFormmain *Formmain = nullptr;

namespace {
// The frame's client area with a stretched background picture.
class BackgroundArea : public QMdiArea {
  public:
    using QMdiArea::QMdiArea;

  protected:
    void paintEvent(QPaintEvent *e) override {
        QMdiArea::paintEvent(e);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = viewport()->rect();
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
        sky.setColorAt(0.65, QColor(0x6c, 0xa6, 0xd9));
        sky.setColorAt(1, QColor(0xdd, 0xe8, 0xf2));
        p.fillRect(r, sky);
        // A stylised car on the road, scaled with the window.
        const double w = r.width(), h = r.height();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRect(QRectF(0, h * 0.78, w, h * 0.22));
        QPainterPath car;
        const double cx = w * 0.62, cy = h * 0.70, s = std::min(w, h) / 900.0;
        car.addRoundedRect(QRectF(cx - 260 * s, cy - 60 * s, 520 * s, 90 * s), 30 * s, 30 * s);
        car.addRoundedRect(QRectF(cx - 150 * s, cy - 130 * s, 280 * s, 90 * s), 40 * s, 40 * s);
        p.setBrush(QColor(255, 255, 255, 70));
        p.drawPath(car);
        p.setBrush(QColor(20, 40, 70, 120));
        p.drawEllipse(QPointF(cx - 150 * s, cy + 35 * s), 48 * s, 48 * s);
        p.drawEllipse(QPointF(cx + 150 * s, cy + 35 * s), 48 * s, 48 * s);
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(int(std::max(24.0, h / 12)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(0, h * 0.12, w, h * 0.15), Qt::AlignCenter, QStringLiteral("Tessaly 汽车会员管理"));
        f.setPixelSize(int(std::max(14.0, h / 32)));
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRectF(0, h * 0.27, w, h * 0.08), Qt::AlignCenter,
                   QStringLiteral("洗车 · 美容 · 快修　会员卡 · 计次卡 · 积分"));
    }
};

struct NavigationDef {
    const char *caption;
    const char *entry;  // rights entry and window; empty for the reminder check
    QStyle::StandardPixmap icon;
};

const NavigationDef kNavigation[] = {
    {"会员卡设置", "s_fyksz", QStyle::SP_FileDialogDetailedView},
    {"商品设置", "s_spsz", QStyle::SP_DirIcon},
    {"会员管理", "s_fygl", QStyle::SP_DirHomeIcon},
    {"会员消费", "s_fyxh", QStyle::SP_DialogApplyButton},
    {"会员情况统计", "s_fyqktj", QStyle::SP_FileDialogInfoView},
    {"会员充值统计", "s_fycztj", QStyle::SP_FileDialogContentsView},
    {"库存商品统计", "s_spkctj", QStyle::SP_DriveHDIcon},
    {"兑换商品统计", "s_dhsptj", QStyle::SP_DialogYesButton},
    {"商品消费统计", "s_spxhtj", QStyle::SP_FileDialogListView},
    {"会员消费统计", "s_fyxhtj", QStyle::SP_ComputerIcon},
    {"综合统计", "s_zhtj", QStyle::SP_DesktopIcon},
    {"提醒信息查询", "", QStyle::SP_MessageBoxInformation},
};

// The top menus' captions with an Alt key, the initial of the caption's pinyin where it is free.
QString WithMnemonic(const TopMenuDef &def) {
    static const QHash<QString, QChar> keys = {
        {QStringLiteral("m_jcsjgl"), u'J'}, {QStringLiteral("m_fykgl"), u'H'},
        {QStringLiteral("m_fycxtj"), u'C'}, {QStringLiteral("m_gsgl"), u'B'},
        {QStringLiteral("m_czygl"), u'O'},  {QStringLiteral("m_xtwh"), u'X'},
        {QStringLiteral("About"), u'Z'},
    };
    const QString caption = QString::fromUtf8(def.caption);
    const QChar key = keys.value(QString::fromUtf8(def.name));
    return key.isNull() ? caption : caption + QStringLiteral("(&") + key + QLatin1Char(')');
}
}  // namespace

TFormmain::TFormmain(QWidget *parent) : QMainWindow(parent) {
    Formmain = this;
    setObjectName(QStringLiteral("Formmain"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    mdi_ = new BackgroundArea(this);
    setCentralWidget(mdi_);
    BuildMenu();
    BuildNavigation();
    BuildStatusBar();
    qApp->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TFormmain::RunLoginSequence);

    bitxtts = new QPushButton(this);
    bitxtts->setObjectName(QStringLiteral("bitxtts"));
    bitxtts->hide();
    // Another database in place: the operator logged in may be gone, or hold other rights.
    SetAfterRestore([this] {
        if (dbhouse
                ->Scalar(QStringLiteral("select count(*) from userk where dm= :dm"),
                         {{"dm", CurrentOperator}})
                .toInt() == 0) {
            CloseOtherWindows();
            Timer1->start();
            return;
        }
        ApplyMenuRights(*this, CurrentOperator);
    });
    SetRightsChangedHook([this] {
        ApplyMenuRights(*this, CurrentOperator);
        CloseWindowsWithoutRight(CurrentOperator);
    });
    connect(bitxtts, &QPushButton::clicked, this, [this] {
        try {
            ShowReminders();
        } catch (const DbError &e) {
            ShowError(e.UserText());
        }
    });
    for (const Screen &screen : Screens()) {
        auto instance = std::make_shared<QPointer<QWidget>>();
        SetOpener(screen.entry, [this, screen, instance] {
            auto [window, created] = OpenSingle(*instance, screen.make);
            if (!created) return;
            SetHelpEntry(window, screen.entry);
            SetRightEntry(window, screen.entry);
            ShowChild(window, screen.placement);
        });
    }
}

TFormmain::~TFormmain() {
    if (Formmain == this) Formmain = nullptr;
}

void TFormmain::BuildMenu() {
    // Entries whose design-time state is on; every other entry starts off until a login grants it.
    const QStringList onAtDesign = {QStringLiteral("s_tc"), QStringLiteral("s_dyzl"),
                                    QStringLiteral("s_ycstj"), QStringLiteral("N5")};
    for (const TopMenuDef &def : MainMenuDefs()) {
        QMenu *menu = menuBar()->addMenu(WithMnemonic(def));
        menu->setObjectName(QString::fromUtf8(def.name));
        menu->menuAction()->setObjectName(QString::fromUtf8(def.name));
        topMenus_ << menu;
        const bool help = topMenus_.size() == int(MainMenuDefs().size());
        for (const MenuEntryDef &e : def.entries) {
            const QString name = QString::fromUtf8(e.name);
            QAction *a = menu->addAction(QString::fromUtf8(e.caption));
            a->setObjectName(name);
            a->setEnabled(help || onAtDesign.contains(name));
            connect(a, &QAction::triggered, this, [this, name] { OpenEntry(name); });
        }
    }
    QMenu *help = topMenus_.last();
    MenuEntry(QStringLiteral("N9"))->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    connect(help->addAction(QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);

    // The rights end with the shift: nothing the previous operator opened stays for the next.
    SetOpener(QStringLiteral("s_fygsqx"), [this] {
        CloseOtherWindows();
        Timer1->start();
    });
    SetOpener(QStringLiteral("N9"), [this] { ShowHelpDocument(); });
    SetOpener(QStringLiteral("N4"), [this] { ShowContactWindow(); });
}

void TFormmain::BuildNavigation() {
    auto *dock = new QDockWidget(QStringLiteral("导航向导"), this);
    dock->setObjectName(QStringLiteral("dxdh"));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto *panel = new QWidget(dock);
    auto *layout = new QVBoxLayout(panel);
    layout->setSpacing(4);
    for (const NavigationDef &n : kNavigation) {
        auto *b = new QToolButton(panel);
        const QString caption = QString::fromUtf8(n.caption);
        const QString entry = QString::fromUtf8(n.entry);
        b->setText(caption);
        b->setObjectName(QStringLiteral("nav_") + (entry.isEmpty() ? QStringLiteral("xtts") : entry));
        b->setIcon(style()->standardIcon(n.icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(34);
        b->setAutoRaise(true);
        navButtons_.insert(caption, b);
        layout->addWidget(b);
        if (entry.isEmpty())
            connect(b, &QToolButton::clicked, this, [this] { bitxtts->click(); });
        else
            connect(b, &QToolButton::clicked, this, [this, entry] { OpenEntry(entry); });
    }
    layout->addStretch();
    panel->setMinimumWidth(150);
    dock->setWidget(panel);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TFormmain::BuildStatusBar() {
    const int widths[5] = {160, 160, 160, 160, 190};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(panels_[i]);
    }
    panels_[0]->setText(QStringLiteral("当前操作员："));
    panels_[0]->setAlignment(Qt::AlignCenter);
    panels_[2]->setText(QStringLiteral("日期："));
    panels_[2]->setAlignment(Qt::AlignCenter);
}

QAction *TFormmain::MenuEntry(const QString &internalName) const {
    for (QMenu *m : topMenus_)
        for (QAction *a : m->actions())
            if (a->objectName() == internalName) return a;
    return nullptr;
}

QMenu *TFormmain::TopMenu(const QString &internalName) const {
    for (QMenu *m : topMenus_)
        if (m->objectName() == internalName) return m;
    return nullptr;
}

QToolButton *TFormmain::NavigationButton(const QString &caption) const {
    return navButtons_.value(caption);
}

void TFormmain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!StartUp()) {
            close();
            QApplication::exit(1);
        }
    });
}

namespace {
// Where a shop whose database cannot be opened finds its copies, and how to put one back.
QString RecoveryHint(const QString &why) {
    if (IsServerLocation(DatabasePath()) || !IsUnreadableDatabaseText(why)) return {};
    const QString folder = AutomaticBackupFolder();
    const QString newest = NewestAutomaticBackup(folder);
    if (newest.isEmpty())
        return QStringLiteral("\n自动备份目录（%1）中没有备份。").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("\n最新的自动备份：%1\n可在命令行恢复：tessaly --home \"%2\" --restore \"%1\"")
        .arg(QDir::toNativeSeparators(newest), QDir::toNativeSeparators(ProgramDir()));
}
}  // namespace

bool TFormmain::StartUp() {
    started_ = true;  // a window shown after an explicit start-up (the tests') does not start again
    QString why;
    // An upgrade of a large shop's database can take a minute: say so instead of freezing.
    std::unique_ptr<QProgressDialog> wait;
    SetUpgradeProgress([this, &wait](int percent) {
        if (!wait) {
            wait = std::make_unique<QProgressDialog>(QStringLiteral("正在升级数据库，请稍候……"), QString(), 0,
                                                     100, this);
            wait->setWindowTitle(QStringLiteral("提示"));
            wait->setWindowModality(Qt::ApplicationModal);
            wait->setMinimumDuration(0);
        }
        wait->setValue(percent);
        QCoreApplication::processEvents();
    });
    const bool opened = OpenDatabase(*dbhouse, DatabasePath(), &why);
    SetUpgradeProgress({});
    wait.reset();
    if (!opened) {
        ShowMessage(QStringLiteral("data error\n") + why + RecoveryHint(why));
        return false;
    }
    RestrictDatabaseFilesToOwner(DatabasePath());
    try {
        LoadShopParams(*dbhouse);
    } catch (const DbError &) {
        ShowMessage(QStringLiteral("data error"));
        return false;
    }
    if (Global->strautopath.isEmpty())
        Global->strautopath = QDir(ProgramDir()).filePath(QStringLiteral("backup"));
    Global->Save();

    SmsReady = false;
    if (Global->strfdxr == QLatin1String("Y")) {
        QString chip, why;
        if (SmsConnect(Global->icom, &chip, &why)) {
            panels_[4]->setText(QStringLiteral("短信设备连接成功,芯片为:") + chip + QStringLiteral("!"));
            SmsReady = true;
        } else {
            panels_[4]->setText(QStringLiteral("短信设备连接失败!") + QStringLiteral("（") + why +
                                QStringLiteral("）"));
        }
    }
    Timer1->start();
    return true;
}

void TFormmain::RunLoginSequence() {
    Timer1->stop();
    bool accepted = false;
    {
        Tloginfm dlg(this);
        WireLogin(dlg);
        dlg.exec();
        accepted = dlg.LoginAccepted;
    }
    if (!accepted) {
        close();
        return;
    }
    if (!CurrentOperator.isEmpty()) bitxtts->click();
}

void TFormmain::AfterLogin() {
    ApplyMenuRights(*this, CurrentOperator);
    panels_[1]->setText(CurrentOperator);
    panels_[3]->setText(Today().toString(QStringLiteral("yyyy-MM-dd")));
    emit loggedIn();
}

void TFormmain::WireLogin(Tloginfm &login) {
    connect(&login, &Tloginfm::LoggedIn, this, &TFormmain::AfterLogin);
    // Closed without trying: the program ends once the dialog is gone.
    connect(&login, &Tloginfm::Abandoned, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });
}

void TFormmain::ShowChild(QWidget *window, Placement placement) {
    const QSize wanted = window->size();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    // A window that closes itself ("返回") takes its frame with it.
    connect(window, &QObject::destroyed, sub, &QWidget::close);
    window->show();
    if (placement == Placement::Maximized) {
        // A screen that fills the frame has no caption buttons: it closes when another opens.
        sub->setWindowFlags(Qt::FramelessWindowHint);
        sub->showMaximized();
        return;
    }
    sub->show();
    const QSize frame = sub->size() - window->size();
    sub->resize((wanted + frame).boundedTo(mdi_->viewport()->size()).expandedTo(sub->minimumSizeHint()));
    sub->move(0, 0);
}

void TFormmain::SetOpener(const QString &entry, std::function<void()> opener) {
    openers_.insert(entry, std::move(opener));
}

void TFormmain::OpenEntry(const QString &entry) {
    const auto it = openers_.constFind(entry);
    if (it == openers_.constEnd()) return;  // screen not built yet
    try {
        if (!MayOpen(entry)) return;
        it.value()();
    } catch (const DbError &e) {
        ShowError(e.UserText());
    }
}

void TFormmain::ShowReminders() {
    if (!dbhouse || !RemindersDue(*dbhouse, Today(), ShopParams.dyetx)) return;
    CloseOtherWindows();
    auto *window = new TFormxtts;
    SetHelpEntry(window, QStringLiteral("s_xtts"));
    ShowChild(window, Placement::Maximized);
}

QString TFormmain::ActiveHelpEntry() const {
    const QWidget *start =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QString entry = HelpEntryOf(start);
    // A dialog without an entry of its own belongs to the screen that opened it.
    if (entry.isEmpty() && mdi_->activeSubWindow()) entry = HelpEntryOf(mdi_->activeSubWindow()->widget());
    return entry.isEmpty() ? QStringLiteral("main") : entry;
}

void TFormmain::ShowHelpDocument() {
    static QPointer<THelpWindow> help;
    // Under a modal dialog only the dialog's own windows take keys.
    QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    const QString page = HelpPageFor(HelpDir(), ActiveHelpEntry());
    if (help && help->parentWidget() != owner)
        delete help.data();  // a window closing later would take the new page with it
    if (!help) help = new THelpWindow(HelpDir(), owner);
    help->Open(page);
    help->show();
    help->raise();
    help->activateWindow();
    help->edSearch->setFocus();
}

// F1 where the menu's shortcut does not reach: in dialogs of their own, in the help window not.
bool TFormmain::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
            !qobject_cast<THelpWindow *>(QApplication::activeWindow())) {
            ShowHelpDocument();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFormmain::ShowContactWindow() {
    static QPointer<QWidget> contact;
    auto [w, created] = OpenSingle(contact, [] {
        auto *page = new QLabel;
        page->setObjectName(QStringLiteral("Formzxbz"));
        page->setWindowTitle(QStringLiteral("在线帮助"));
        page->setAlignment(Qt::AlignCenter);
        page->setText(
            QStringLiteral("<h2>Tessaly 技术支持</h2><p>使用中遇到问题，请先按 F1 查看《软件操作帮助》。</p>"
                           "<p>仍不能解决时，请联系为您安装本软件的服务商，并说明当前版本：%1。</p>")
                .arg(QApplication::applicationVersion()));
        return page;
    });
    if (created) ShowChild(w);
}

void TFormmain::closeEvent(QCloseEvent *e) {
    if (dbhouse) {
        if (Global) {
            // A large shop's copy takes a moment: say so rather than seem to hang.
            WorkingNotice notice(QStringLiteral("系统正在进行数据备份,请稍候..."));
            AutomaticBackup(*dbhouse, Global->strautopath, Now(), Global->strbakfs.toInt());
        }
        dbhouse->Close();
    }
    e->accept();
}

void CloseOtherWindows() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Formmain && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w)) w->close();
    if (Formmain)
        for (QMdiSubWindow *sub : Formmain->MdiArea()->subWindowList()) sub->close();
    // Windows free themselves on close; finish that now so their references read empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CloseWindowsWithoutRight(const QString &op) {
    if (!Formmain || !dbhouse) return;
    // Closed, not destroyed at once: the window that took the right may be running its handler.
    for (QMdiSubWindow *sub : Formmain->MdiArea()->subWindowList()) {
        const QString entry = RightEntryOf(sub->widget());
        if (!entry.isEmpty() && !HoldsRight(*dbhouse, op, entry)) sub->close();
    }
}

void ApplyMenuRights(TFormmain &main, const QString &op) {
    TQuery &q = dbhouse->yhgrant;
    q.Open(QStringLiteral("select * from yhqxb where loginuser=:tjq1"), {{"tjq1", op}});
    QList<QMenu *> menus = main.TopMenus();
    menus.removeLast();  // "在线帮助" is never touched
    for (QMenu *m : menus)
        for (QAction *a : m->actions()) a->setEnabled(false);
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.AsString(QStringLiteral("funcename"));
        for (QMenu *m : menus) {
            if (m->objectName() == name) m->setEnabled(true);
            for (QAction *a : m->actions())
                if (a->objectName() == name) a->setEnabled(true);
        }
    }
    q.Close();
}
