// A one-line text that is shortened with "..." when it does not fit, with the
// whole text as its tooltip while it is shortened. The status panels end their
// text with "..."; the path line shortens in the middle, so the start and the
// end of a path stay readable.
#pragma once

#include <QFrame>
#include <QString>

namespace lockmere {

class ElidedLabel : public QFrame {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = QString(), Qt::TextElideMode mode = Qt::ElideRight,
                       QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  // The text as it is drawn now.
  QString shownText() const;
  bool isElided() const { return shownText() != text_; }

  // The width the label asks for; 0: the width of its text.
  void setPreferredWidth(int width);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect TextArea() const;
  void UpdateToolTip();

  QString text_;
  Qt::TextElideMode mode_;
  int preferredWidth_ = 0;
};

}  // namespace lockmere
