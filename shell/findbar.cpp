/*
 * A find bar that searches the report area's document and moves the area's own cursor onto each
 * match, so the selection marks the match and the next search starts from there. Edits to the
 * field and the case box search again from where the current match begins; Next and Previous
 * search past the selection, wrapping round the report once. The status label tells of a wrap or
 * of no match, and is emptied whenever the report's text changes.
 */
#include "findbar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

FindBar::FindBar(QPlainTextEdit *reportArea, QWidget *parent)
    : QWidget(parent)
    , m_reportArea(reportArea)
{
    setObjectName(u"findBar"_s);
    auto *label = new QLabel(tr("Find:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"findField"_s);
    m_field->setAccessibleName(tr("Find"));
    m_field->setClearButtonEnabled(true);
    label->setBuddy(m_field);
    auto *previous = new QPushButton(tr("Previous"), this);
    previous->setObjectName(u"findPreviousButton"_s);
    previous->setToolTip(tr("Shift+F3"));
    auto *next = new QPushButton(tr("Next"), this);
    next->setObjectName(u"findNextButton"_s);
    next->setToolTip(tr("F3"));
    m_matchCase = new QCheckBox(tr("Match case"), this);
    m_matchCase->setObjectName(u"matchCaseBox"_s);
    m_status = new QLabel(this);
    m_status->setObjectName(u"findStatus"_s);
    auto *closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(u"findCloseButton"_s);
    closeButton->setToolTip(tr("Esc"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(QMargins(0, 2, 0, 0));
    layout->addWidget(label);
    layout->addWidget(m_field, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_status, 1);
    layout->addWidget(closeButton);

    // textEdited comes only from the person's typing, not from text set by code.
    connect(m_field, &QLineEdit::textEdited, this, [this] { find(Search::FromMatchStart); });
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { find(Search::FromMatchStart); });
    connect(next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(closeButton, &QPushButton::clicked, this, &FindBar::closeBar);
    // The context limits these keys to while the focus is inside the bar. Return and keypad Enter
    // are distinct keys, so each gets its own shortcut.
    const auto addShortcut = [this](const QKeySequence &keys, void (FindBar::*command)()) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    addShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), &FindBar::findPrevious);
    addShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Enter), &FindBar::findPrevious);
    addShortcut(QKeySequence(Qt::Key_Escape), &FindBar::closeBar);
    // A new report makes what the bar said about the last one untrue.
    connect(m_reportArea, &QPlainTextEdit::textChanged, m_status, &QLabel::clear);
    // The bar starts hidden and appears through open().
    hide();
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Selected text is replaced by the first key typed, so a new search needs no clearing.
    m_field->selectAll();
}

void FindBar::findNext()
{
    if (m_field->text().isEmpty())
        open();
    else
        find(Search::Forward);
}

void FindBar::findPrevious()
{
    if (m_field->text().isEmpty())
        open();
    else
        find(Search::Backward);
}

void FindBar::find(Search search)
{
    // With a match selected, QTextDocument::find begins past it, so Next does not find the same
    // match again.
    QTextCursor from = m_reportArea->textCursor();
    const QString text = m_field->text();
    if (search == Search::FromMatchStart) {
        // The match grows or shrinks where it stands as letters are typed or taken away.
        from.setPosition(from.selectionStart());
        if (text.isEmpty()) {
            // With nothing to find, the cursor keeps only the collapsed position and any earlier
            // status goes.
            m_reportArea->setTextCursor(from);
            m_status->clear();
            return;
        }
    }
    QTextDocument::FindFlags flags;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (search == Search::Backward)
        flags |= QTextDocument::FindBackward;
    const QTextDocument *report = m_reportArea->document();
    QTextCursor found = report->find(text, from, flags);
    QString status;
    if (found.isNull()) {
        // A second search from the far end wraps round once.
        QTextCursor round(m_reportArea->document());
        round.movePosition(search == Search::Backward ? QTextCursor::End : QTextCursor::Start);
        found = report->find(text, round, flags);
        status = search == Search::Backward ? tr("Continued from the end") : tr("Continued from the start");
    }
    if (found.isNull()) {
        // The cursor is left where the search began.
        m_reportArea->setTextCursor(from);
        m_status->setText(tr("Not found"));
        return;
    }
    m_reportArea->setTextCursor(found);
    // An empty status here clears a wrap note left by an earlier search.
    m_status->setText(status);
}

void FindBar::closeBar()
{
    hide();
    m_reportArea->setFocus(Qt::OtherFocusReason);
}
