/*
 * Gives screen readers a name for each menu-bar title. installMenuTitleNames registers a factory
 * that Qt's accessibility asks for interfaces; for a QAction shown on a QMenuBar it returns a
 * MenuTitleAccessible, which reports the title as a menu item named by its caption without '&'
 * marks, with its drop-down menu as sole child and one action that opens or closes that menu.
 * Other objects get nullptr here, leaving them to Qt's own interfaces.
 */
#include "menutitleaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace {

// The caption as words: without the access-key marks and the spaces around it.
QString spokenCaption(const QString &caption)
{
    QString spoken;
    // A '&' is dropped and the character after it kept as it stands, so "&File" gives "File", "&&"
    // keeps one '&', and a lone trailing '&' ends the loop.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        spoken += caption[i];
    }
    return spoken.trimmed();
}

// A menu of the menu bar, as Qt's own menu item describes it, with the caption's words as name.
class MenuTitleAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuTitleAccessible(QMenuBar *bar, QAction *action)
        : m_bar(bar)
        , m_action(action)
    { }

    // QPointer turns null once the bar or action is destroyed; the other members assume isValid()
    // holds.
    bool isValid() const override { return m_bar && m_action; }
    QObject *object() const override { return m_action.data(); }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar); }
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    // The title's geometry is in bar coordinates, so it is moved by the bar's screen position.
    QRect rect() const override { return m_bar->actionGeometry(m_action).translated(m_bar->mapToGlobal(QPoint(0, 0))); }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_bar->isVisible() || !m_action->isVisible();
        state.focused = m_bar->activeAction() == m_action;
        // The style's mouse-tracking hint is the same for every title on the bar.
        state.hotTracked = m_bar->style()->styleHint(QStyle::SH_Menu_MouseTracking);
        state.disabled = !m_action->isEnabled();
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return spokenCaption(m_action->text());
        if (kind == QAccessible::Accelerator) {
            // mnemonic() gives Alt with the letter after a single '&', or an empty sequence when
            // there is none.
            const QKeySequence key = QKeySequence::mnemonic(m_action->text());
            return key.toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() || !m_action->isEnabled())
            return;
        // An open menu is closed; otherwise the title becomes the bar's active action.
        if (m_action->menu() && m_action->menu()->isVisible())
            m_action->menu()->hide();
        else
            m_bar->setActiveAction(m_action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenuBar> m_bar;
    QPointer<QAction> m_action;
};

QAccessibleInterface *menuTitle(const QString &className, QObject *object)
{
    // Only the name "QAction" is accepted, which is what makes the static_cast below hold.
    if (className != u"QAction")
        return nullptr;
    auto *action = static_cast<QAction *>(object);
    // The first menu bar among the action's owners becomes its parent; an action on no menu bar
    // gets no interface here.
    for (QObject *owner : action->associatedObjects()) {
        if (auto *bar = qobject_cast<QMenuBar *>(owner))
            return new MenuTitleAccessible(bar, action);
    }
    return nullptr;
}

} // namespace

void installMenuTitleNames()
{
    // The static local runs the installation once, however often this is called, so the factory is
    // registered a single time.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(&menuTitle);
        return true;
    }();
}
