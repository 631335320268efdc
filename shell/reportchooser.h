#pragma once

#include <QComboBox>

class BatchReports;

// The list of the batch's files above the report area, each named with what happened to it
// ("2 of 5: clip.mp4 — crashed"); choosing one shows its report. It shows the report shown,
// and is there only while the batch has more than one file.
class ReportChooser : public QComboBox
{
    Q_OBJECT

public:
    explicit ReportChooser(BatchReports *reports, QWidget *parent = nullptr);

private:
    void fill();

    BatchReports *m_reports;
};
