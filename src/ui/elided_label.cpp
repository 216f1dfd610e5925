/*
 * Draws one line of text shortened to the width it gets, in the elide mode given at construction,
 * and keeps the full text as tooltip only while it is shortened. The tooltip is refreshed on every
 * text change and resize, since whether the text is cut depends on both. The size hints let
 * layouts give it its preferred or natural width but shrink it down to six average characters.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace lockmere {
namespace {
// Room for a few characters and the ellipsis: the label may shrink this far.
constexpr int kMinimumChars = 6;
// Space between the frame and the text, on either side.
constexpr int kPadding = 3;
}  // namespace

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QFrame(parent), text_(text), mode_(mode) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  UpdateToolTip();
}

void ElidedLabel::setText(const QString& text) {
  // An unchanged text skips the tooltip, geometry and repaint work.
  if (text == text_) return;
  text_ = text;
  UpdateToolTip();
  updateGeometry();
  update();
}

void ElidedLabel::setPreferredWidth(int width) {
  preferredWidth_ = width;
  updateGeometry();
}

QRect ElidedLabel::TextArea() const {
  return contentsRect().adjusted(kPadding, 0, -kPadding, 0);
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text_, mode_, TextArea().width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  // Frame and padding on both sides: with a frame width of 1 this is 2 * (1 + 3) = 8 pixels.
  const int margins = 2 * (frameWidth() + kPadding);
  const int width = preferredWidth_ > 0 ? preferredWidth_ : fm.horizontalAdvance(text_) + margins;
  return {width, fm.height() + margins};
}

QSize ElidedLabel::minimumSizeHint() const {
  const QFontMetrics fm = fontMetrics();
  const int margins = 2 * (frameWidth() + kPadding);
  return {fm.averageCharWidth() * kMinimumChars + margins, fm.height() + margins};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(TextArea(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  UpdateToolTip();
}

// Depends on the current width, so it must run after a resize and after a text change.
void ElidedLabel::UpdateToolTip() {
  setToolTip(isElided() ? text_ : QString());
}

}  // namespace lockmere
