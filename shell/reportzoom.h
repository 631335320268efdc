#pragma once

#include <QFont>
#include <QObject>

class QPlainTextEdit;
class QWidget;

// Makes the report area's text larger or smaller for a person who needs it so: Ctrl with the
// wheel over the report, Ctrl++ (or Ctrl+=, the same key without Shift) and Ctrl+-, anywhere in
// the window; Ctrl+0 brings back the size the report area started with. The size is not kept
// from one start of the program to the next. The report may be shown in the system's fixed-width
// font instead, at the same sizes.
class ReportZoom : public QObject
{
public:
    ReportZoom(QPlainTextEdit *reportArea, QWidget *window);

    // Shows the report in the system's fixed-width font, or in the one it started with, at the
    // size it has now.
    void setFixedWidth(bool fixedWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zoomBy(int steps);
    void showSize(int sizeIndex);

    QPlainTextEdit *m_reportArea;
    QFont m_startFont;
    int m_startIndex = 0;
    int m_sizeIndex = 0;
    bool m_fixedWidth = false;
    // What the wheel has turned short of a whole notch (high-resolution wheels and touchpads).
    int m_wheelRest = 0;
};
