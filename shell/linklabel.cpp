#include "linklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Room around the text for the focus mark, so that it does not cross the letters.
constexpr int FocusMarkRoom = 2;

// A screen reader announces the label as a link named by its text, with an action that opens it.
class LinkLabelAccessible : public QAccessibleWidget
{
public:
    explicit LinkLabelAccessible(LinkLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return link()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            link()->activate();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText),
                    QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *accessibleLinkLabel(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(LinkLabel::staticMetaObject.className()))
        return new LinkLabelAccessible(static_cast<LinkLabel *>(object));
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString &text, QWidget *parent, std::function<void()> onActivate)
    : QLabel(text, parent)
    , m_onActivate(std::move(onActivate))
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleLinkLabel);
        return true;
    }();
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMargin(FocusMarkRoom);
}

void LinkLabel::activate()
{
    m_onActivate();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release comes to the label that had the press; letting go outside it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the focused link, as in a browser, rather than pressing the dialog's default
    // button.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter || (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)) {
        event->accept();
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A solid frame in the text's own colour, which reads on the background as well as the text
    // does: the style's dotted frame in a muted colour can all but vanish, on dark or
    // high-contrast schemes above all. It shows however the link got the focus (keys, the mouse,
    // a screen reader).
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
