/*
 * Simulates a drag and drop onto a widget by sending enter, move and drop events to its centre,
 * one after another and synchronously. It reports which of them the widget accepted and what
 * action the drag source would see. The public helpers only build the mime data, either URLs or
 * plain text, and hand it to deliver.
 */
#include "dragsimulation.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

DragOutcome deliver(QWidget *target, const QMimeData &data, Qt::DropActions offered,
                    Qt::KeyboardModifiers modifiers)
{
    const QPoint at = target->rect().center();
    DragOutcome outcome;

    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
    // sendEvent runs the widget's handler before it returns, so each accepted flag can be read
    // straight after its event.
    QCoreApplication::sendEvent(target, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &move);
    outcome.moveAccepted = move.isAccepted();
    QDropEvent drop(at, offered, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    outcome.dropAccepted = drop.isAccepted();
    // What the source hears: a refused drop is no action at all, whatever the event still holds.
    outcome.action = outcome.dropAccepted ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

} // namespace

DragOutcome dragAndDrop(QWidget *target, const QList<QUrl> &urls, Qt::DropActions offered,
                        Qt::KeyboardModifiers modifiers)
{
    QMimeData data;
    data.setUrls(urls);
    return deliver(target, data, offered, modifiers);
}

DragOutcome dragAndDropText(QWidget *target, const QString &text)
{
    QMimeData data;
    data.setText(text);
    // Text drops always offer copy or move and carry no keyboard modifiers.
    return deliver(target, data, Qt::CopyAction | Qt::MoveAction, Qt::NoModifier);
}

// Turns paths into file URLs, in the same order, for use with dragAndDrop.
QList<QUrl> localFiles(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}
