/*
 * Paints the list of finished runs from a view that is rebuilt from the presenter on each use.
 * Over the one open log it lays a read-only text field whose text is transparent, so the text can
 * be selected while the panel paints it. Taps on rows go to the presenter, which opens or closes
 * logs. The wheel scrolls the open log's panel until it reaches an end, then lets the event pass
 * on. Relayout fixes the widget's size to the list's height and places the field again. The same
 * layout also feeds the accessible controls and keyboard activation.
 */
#include "app/windows/finished/FinishedListWidget.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "app/windows/hosting/PaintedAccessible.hpp"
#include "kit/visuals/model/Tokens.hpp"
#include "kit/visuals/views/device/TabBlock.hpp"
#include "kit/visuals/views/drawing/Fonts.hpp"
#include "kit/visuals/views/drawing/Painting.hpp"
#include "kit/visuals/views/lists/FinishedRowView.hpp"
#include "kit/visuals/views/lists/LogPanel.hpp"

namespace quorvel {

FinishedListWidget::FinishedListWidget(FinishedPresenter& presenter, QWidget* parent)
    : QWidget(parent), presenter_(presenter) {
    PaintedAccessible::installFactory();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The panel's text area clips the field, which is as tall as the whole text and moves
    // with the panel's scrolling.
    logWindow_ = new QWidget(this);
    // The field's clipping window stays hidden until a log panel is on screen.
    logWindow_->hide();
    logText_ = new QPlainTextEdit(logWindow_);
    logText_->setReadOnly(true);
    logText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logText_->setFrameShape(QFrame::NoFrame);
    logText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logText_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    logText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logText_->document()->setDocumentMargin(0);
    const QFont font = Fonts::mono(false, 11);
    logText_->setFont(font);
    // Tab stops fall every eight space widths of the mono font.
    logText_->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
    // Only the selection shows: the panel paints the text itself.
    QPalette palette = logText_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::transparent);
    palette.setColor(QPalette::Highlight, drawing::toQColor(Tokens::acid, 0.45));
    palette.setColor(QPalette::HighlightedText, drawing::toQColor(Tokens::mascotWhite));
    logText_->setPalette(palette);
    // Neither the field nor its viewport fills its background, so the panel painted beneath shows
    // through.
    logText_->viewport()->setAutoFillBackground(false);
    logText_->setAutoFillBackground(false);
}

// Looks up the open log's panel in the layout at the list's current width and shifts it from list
// coordinates to widget coordinates. With no open log, no log text or no panel in the layout, the
// field is hidden.
void FinishedListWidget::placeLogText() {
    const auto open = presenter_.openLog();
    const auto log = open ? presenter_.logFor(*open) : std::nullopt;
    const QRectF frame = listFrame();
    std::optional<QRectF> panel;
    if (log) {
        for (const FinishedListView::Entry& entry : view().layout(frame.width())) {
            if (entry.index == open && entry.log) panel = entry.log->translated(frame.topLeft());
        }
    }
    if (!panel) {
        logWindow_->hide();
        return;
    }
    const QString text = QString::fromStdString(*log);
    // The text is set again only when it differs, because setPlainText would clear the user's
    // selection on each relayout.
    if (logText_->toPlainText() != text) logText_->setPlainText(text);
    const LogPanel painted{text, logScroll_};
    const QRect area = LogPanel::textRect(*panel).toAlignedRect();
    logWindow_->setGeometry(area);
    // The field is as tall as the whole text inside the padding. It is moved up by the clamped
    // scroll: a scroll of 30 puts its top at -30, so the clipping window shows the text from there
    // on.
    const double contentHeight = painted.contentHeight(panel->width()) - 2 * LogPanel::padding;
    logText_->setGeometry(0, -static_cast<int>(std::lround(painted.clampedScroll(panel->width(), logScroll_))),
                          area.width(), static_cast<int>(std::ceil(contentHeight)) + 2);
    logWindow_->show();
}

FinishedListView FinishedListWidget::view() const {
    FinishedListView list;
    list.runs = presenter_.runs();
    list.now = presenter_.now();
    list.onRowTap = [this](std::size_t index) { presenter_.toggleLog(index); };
    list.logFor = [this](std::size_t index) { return presenter_.logFor(index); };
    // The scroll offset belongs only to the log it was taken on; every other log reads 0.
    list.logScrollFor = [this](std::size_t index) { return scrolledLog_ == index ? logScroll_ : 0.0; };
    return list;
}

QRectF FinishedListWidget::listFrame() const {
    // The width never drops below zero: with a padding of 8, a widget 10 pixels wide gives a list
    // width of 0, not -6.
    const double width = std::max(0, this->width() - 2 * padding);
    return {static_cast<double>(padding), static_cast<double>(padding), width, view().height(width)};
}

void FinishedListWidget::relayout(int width) {
    // A log that has just been opened starts scrolled to the top.
    if (scrolledLog_ != presenter_.openLog()) {
        scrolledLog_ = presenter_.openLog();
        logScroll_ = 0;
    }
    const double listWidth = std::max(0, width - 2 * padding);
    const int height = static_cast<int>(std::ceil(view().height(listWidth))) + 2 * padding;
    setFixedSize(width, height);
    placeLogText();
    QWidget::update();
}

void FinishedListWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Every pixel is painted here, which the opaque-paint attribute set in the constructor relies
    // on.
    painter.fillRect(rect(), drawing::toQColor(Tokens::chassis));
    view().paint(painter, listFrame());
}

void FinishedListWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const FinishedListView list = view();
    const auto hit = list.hitTest(listFrame(), event->position());
    // A press on a log panel does not toggle its row, so pressing inside the text leaves the log
    // open.
    if (hit && !hit->onLog) list.activate(hit->index);
}

void FinishedListWidget::wheelEvent(QWheelEvent* event) {
    const FinishedListView list = view();
    const auto hit = list.hitTest(listFrame(), event->position());
    const auto open = presenter_.openLog();
    // The wheel acts only over the panel of the open log that has text. Anywhere else the event is
    // ignored, so it goes on to the parent.
    if (!hit || !hit->onLog || open != hit->index || !presenter_.logFor(hit->index)) {
        event->ignore();
        return;
    }
    const LogPanel panel{QString::fromStdString(*presenter_.logFor(hit->index)), logScroll_};
    const double width = listFrame().width();
    const double before = panel.clampedScroll(width, logScroll_);
    // One wheel notch reports 120, which moves the text by 40: a notch down (delta -120) from a
    // scroll of 100 asks for 140, which the panel then clamps to its range.
    const double after = panel.clampedScroll(width, before - event->angleDelta().y() / 120.0 * 40.0);
    if (after == before) {
        // At the panel's end the list scrolls instead.
        event->ignore();
        return;
    }
    logScroll_ = after;
    // Recording which log was scrolled keeps the offset tied to that log through relayouts.
    scrolledLog_ = open;
    placeLogText();
    QWidget::update();
    event->accept();
}

std::vector<AccessibleControl> FinishedListWidget::controls() const {
    const FinishedListView list = view();
    const QRectF frame = listFrame();
    std::vector<AccessibleControl> controls;
    for (const FinishedListView::Entry& entry : list.layout(frame.width())) {
        const QRectF row = entry.row.translated(frame.topLeft());
        // An entry without a run index is the empty-list text, read out as static text.
        if (!entry.index) {
            controls.push_back({QString::fromUtf8(TabBlock::emptyFinishedText), QAccessible::StaticText, {}, row});
            continue;
        }
        const RowLines lines = FinishedRowView{list.runs[*entry.index], list.now, list.calendar}.lines();
        AccessibleControl control{lines.listLabel(), QAccessible::StaticText, {}, row};
        // Rows that can be tapped read as checkable buttons, checked while their log is open.
        if (list.isTappable(*entry.index)) {
            control.role = QAccessible::Button;
            control.checkable = true;
            control.checked = presenter_.openLog() == entry.index;
        }
        controls.push_back(control);
    }
    return controls;
}

// The index counts layout entries, not runs; the empty-list entry or an index past the end does
// nothing.
void FinishedListWidget::activate(std::size_t index) {
    const FinishedListView list = view();
    const auto entries = list.layout(listFrame().width());
    if (index < entries.size() && entries[index].index) list.activate(*entries[index].index);
}

}  // namespace quorvel
