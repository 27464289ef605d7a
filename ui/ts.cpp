/*
 * Provides a non-modal please-wait box with an animated icon. SearchAnimation moves one frame
 * every 80 ms from a timer and repaints a sheet with a magnifier circling over it. Ttsfm starts
 * the animation when it is shown and stops it when it is hidden, so the timer runs only while the
 * box is visible. ShowNotice sizes, centres and paints the box at once. InfoBox keeps a single
 * instance and deletes it when the application quits.
 */
#include "ui/ts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtMath>

namespace {
constexpr int kFrames = 24;
}

SearchAnimation::SearchAnimation(QWidget *parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(sizeHint());
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Wraps to 0 after frame 23, so one circle takes 24 × 80 ms, that is 1920 ms.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void SearchAnimation::Play() {
    frame_ = 0;
    timer_->start();
}

void SearchAnimation::Stop() {
    timer_->stop();
}

bool SearchAnimation::IsPlaying() const {
    return timer_->isActive();
}

void SearchAnimation::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(10, 6, 36, 48);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QPen(QColor(150, 150, 150), 2));
    for (int line = 0; line < 6; ++line) {
        const qreal y = sheet.top() + 8 + line * 7;
        p.drawLine(QPointF(sheet.left() + 5, y), QPointF(sheet.right() - (line % 2 ? 10 : 5), y));
    }
    // The lens walks a circle over the sheet, one step per frame.
    const qreal angle = 2 * M_PI * frame_ / kFrames;
    // The lens circles (30, 28) with radius 10; for example, frame 6 gives an angle of π/2 and
    // puts the lens at (30, 38).
    const QPointF lens(30 + 10 * qCos(angle), 28 + 10 * qSin(angle));
    p.setPen(QPen(QColor(120, 80, 20), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens + QPointF(7, 7), lens + QPointF(16, 16));
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(170, 210, 255, 150));
    p.drawEllipse(lens, 10, 10);
}

// With CustomizeWindowHint and only WindowTitleHint, the title bar shows no close button; Enter
// closes the box instead.
Ttsfm::Ttsfm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("tsfm"));
    setWindowTitle(QStringLiteral("信息提示框"));
    Animate1 = new SearchAnimation(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    Label1->setFont(font);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 24, 12);
    row->setSpacing(16);
    row->addWidget(Animate1);
    row->addWidget(Label1, 1);
    setMinimumWidth(360);
}

void Ttsfm::ShowNotice(const QString &message) {
    Label1->setText(message);
    adjustSize();
    // Centres on the primary screen's available area, using the size that adjustSize has just set.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    repaint();
    // Lets the box paint while keeping out clicks and keys, because the caller goes on working
    // without returning to the event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Ttsfm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Animate1->Play();
}

void Ttsfm::hideEvent(QHideEvent *e) {
    Animate1->Stop();
    QDialog::hideEvent(e);
}

void Ttsfm::keyPressEvent(QKeyEvent *e) {
    // Closing hides the box, which stops the animation in hideEvent.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

Ttsfm *InfoBox() {
    // QPointer becomes null once the box is deleted, so a later call builds a new one.
    static QPointer<Ttsfm> box;
    if (!box) {
        box = new Ttsfm;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, &QObject::deleteLater);
    }
    return box;
}
