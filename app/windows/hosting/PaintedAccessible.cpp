/*
 * Shows a widget's painted controls to Qt accessibility as child elements. A factory, installed
 * once, builds a PaintedAccessible for any widget that also derives from PaintedControls. That
 * interface lists the painted controls first and the widget's real children after them. Each
 * painted control gets a small interface tied to a position, not a control, and it reads the
 * controls list again at every query. Child interfaces are registered with Qt when first asked for
 * and deleted together with their parent.
 */
#include "app/windows/hosting/PaintedAccessible.hpp"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QWidget>

namespace quorvel {
namespace {

// Painted control `index`, whichever control sits there now.
class PaintedControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Only the position is kept, so the interface still works after the controls list is rebuilt;
    // every query goes through current().
    PaintedControlAccessible(PaintedAccessible& parent, int index) : parent_(parent), index_(index) {}

    // Valid only while the index lies inside the current list: index 5 after the list shrinks to 3
    // controls reports invalid, with empty text and rectangle.
    bool isValid() const override { return current().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_.painted().window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return &parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const auto control = current();
        if (!control) return {};
        switch (kind) {
            case QAccessible::Name: return control->name;
            case QAccessible::Value: return control->value;
            case QAccessible::Description: return parent_.describe(*control);
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Control rectangles are in the widget's coordinates; Qt wants screen coordinates here, so the
    // top-left corner is mapped and the size kept.
    QRect rect() const override {
        const auto control = current();
        if (!control) return {};
        const QRect local = control->rect.toAlignedRect();
        return QRect(parent_.painted().mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto control = current();
        return control ? control->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto control = current();
        if (!control) {
            state.invalid = true;
            return state;
        }
        state.disabled = !control->enabled;
        state.checkable = control->checkable;
        state.checked = control->checked;
        // Only page tabs are selectable, and a checked tab counts as the selected one.
        state.selectable = control->role == QAccessible::PageTab;
        state.selected = control->role == QAccessible::PageTab && control->checked;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        const auto control = current();
        // Text (an empty list's line, a finished row) is read, never pressed.
        if (!control || !control->enabled || control->role == QAccessible::StaticText) return {};
        // Exactly one action: toggle for a checkable control, press for any other.
        return {control->checkable ? toggleAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // Checked against actionNames again, so a disabled, text-only or vanished control at this
        // index is never activated.
        if (actionNames().contains(name)) parent_.activate(static_cast<std::size_t>(index_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Copies the control from a freshly read list; nullopt when the index is out of range.
    std::optional<AccessibleControl> current() const {
        const auto controls = parent_.controls();
        if (index_ < 0 || static_cast<std::size_t>(index_) >= controls.size()) return std::nullopt;
        return controls[static_cast<std::size_t>(index_)];
    }

    PaintedAccessible& parent_;
    int index_;
};

// Returns null for objects that are not widgets or not PaintedControls, which leaves them to other
// factories and Qt's own interfaces.
QAccessibleInterface* paintedFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* painted = dynamic_cast<PaintedControls*>(object);
    if (painted == nullptr) return nullptr;
    return new PaintedAccessible(*static_cast<QWidget*>(object), *painted);
}

}  // namespace

PaintedAccessible::PaintedAccessible(QWidget& widget, PaintedControls& painted)
    : QAccessibleWidget(&widget, painted.accessibleRole()), widget_(widget), controls_(painted) {}

// Interfaces made in child() are kept in Qt's registry under these ids and removed only here.
PaintedAccessible::~PaintedAccessible() {
    for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
}

void PaintedAccessible::installFactory() {
    // The static's initializer runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(paintedFactory);
        return true;
    }();
    (void)installed;
}

int PaintedAccessible::childCount() const { return paintedCount() + QAccessibleWidget::childCount(); }

QAccessibleInterface* PaintedAccessible::child(int index) const {
    const int painted = paintedCount();
    if (index < 0) return nullptr;
    // Real child widgets are numbered after the painted controls: with 3 painted controls, index 4
    // is widget child 1.
    if (index >= painted) return QAccessibleWidget::child(index - painted);
    // Registers every missing position up to the requested one, so a child's place in children_
    // always equals its index.
    while (children_.size() <= static_cast<std::size_t>(index)) {
        auto* made =
            new PaintedControlAccessible(const_cast<PaintedAccessible&>(*this), static_cast<int>(children_.size()));
        children_.push_back(QAccessible::registerAccessibleInterface(made));
    }
    return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
}

int PaintedAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int painted = paintedCount();
    for (std::size_t index = 0; index < children_.size(); ++index) {
        if (QAccessible::accessibleInterface(children_[index]) == child) {
            // A cached interface past today's painted count belongs to a control that is gone, so
            // it has no index.
            return static_cast<int>(index) < painted ? static_cast<int>(index) : -1;
        }
    }
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : painted + widgetIndex;
}

QAccessibleInterface* PaintedAccessible::childAt(int x, int y) const {
    // Real child widgets lie over the painting.
    if (QAccessibleInterface* over = QAccessibleWidget::childAt(x, y)) return over;
    // Control rectangles are tested in local coordinates in reading order; where rectangles
    // overlap, the earlier control wins.
    const QPointF local = widget_.mapFromGlobal(QPoint(x, y));
    const auto controls = this->controls();
    for (std::size_t index = 0; index < controls.size(); ++index) {
        if (controls[index].rect.contains(local)) return child(static_cast<int>(index));
    }
    return nullptr;
}

}  // namespace quorvel
