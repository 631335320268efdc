/*
 * Keeps a combo box in step with a BatchReports list. A reset refills every label, and a changed
 * entry renews only its own label. A change of the shown report moves the selection, and a choice
 * in the box asks the list to show that report.
 */
#include "reportchooser.h"

#include "batchreports.h"

ReportChooser::ReportChooser(BatchReports *reports, QWidget *parent)
    : QComboBox(parent)
    , m_reports(reports)
{
    setAccessibleName(tr("Reports of the batch"));
    setToolTip(tr("Alt+Left and Alt+Right go to the report before and after"));
    // Long file names would otherwise widen the window.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    hide();
    connect(reports, &BatchReports::reset, this, &ReportChooser::fill);
    connect(reports, &BatchReports::entryChanged, this,
            [this](qsizetype index) { setItemText(int(index), m_reports->label(index)); });
    connect(reports, &BatchReports::shownChanged, this, [this] { setCurrentIndex(int(m_reports->current())); });
    // activated comes only from the person's choice and not from setCurrentIndex, so the
    // shownChanged handler does not call setCurrent back.
    connect(this, &QComboBox::activated, reports, [this](int index) { m_reports->setCurrent(index); });
}

void ReportChooser::fill()
{
    clear();
    for (qsizetype index = 0; index < m_reports->count(); ++index)
        addItem(m_reports->label(index));
    // With one report or none, the box stays hidden.
    setVisible(m_reports->count() > 1);
}
