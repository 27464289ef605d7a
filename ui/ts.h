#pragma once
// The please-wait box shown while a long operation runs.

#include <QDialog>

class QLabel;
class QTimer;

// A small looping animation: a magnifier circling over a sheet of paper, 24 frames.
class SearchAnimation : public QWidget {
    Q_OBJECT
  public:
    explicit SearchAnimation(QWidget *parent = nullptr);
    void Play();
    void Stop();
    bool IsPlaying() const;
    int Frame() const { return frame_; }
    QSize sizeHint() const override { return {64, 64}; }

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    QTimer *timer_;
    int frame_ = 0;
};

// 信息提示框 — please-wait information box
class Ttsfm : public QDialog {
    Q_OBJECT
  public:
    explicit Ttsfm(QWidget *parent = nullptr);
    // Shows `message` without blocking and paints it at once, so it is visible while the
    // caller works without returning to the event loop.
    void ShowNotice(const QString &message);

    SearchAnimation *Animate1 = nullptr;
    QLabel *Label1 = nullptr;

  protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// The program's one information box, created on first use.
Ttsfm *InfoBox();

// Shows the information box for the lifetime of the object; it closes even when the work throws.
class WorkingNotice {
  public:
    explicit WorkingNotice(const QString &message) { InfoBox()->ShowNotice(message); }
    ~WorkingNotice() { InfoBox()->close(); }
    WorkingNotice(const WorkingNotice &) = delete;
    WorkingNotice &operator=(const WorkingNotice &) = delete;
};
