#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Finds text in the report area from a bar below it. Each change to the text to find selects its
// first match from where the last match began; Enter, F3 and Next select the next match, Shift+Enter,
// Shift+F3 and Previous the one before, going round past the end (or the start) of the report.
// Case does not count unless "Match case" is ticked. The bar says when there is no match. Esc
// in the bar closes it and gives the keys back to the report area.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QPlainTextEdit *reportArea, QWidget *parent = nullptr);

    // Shows the bar with the keys in its field, whose text is selected.
    void open();
    // Select the next or the previous match; with nothing to find yet they open the bar.
    void findNext();
    void findPrevious();

private:
    enum class Search { FromMatchStart, Forward, Backward };

    void find(Search search);
    void closeBar();

    QPlainTextEdit *m_reportArea;
    QLineEdit *m_field = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QLabel *m_status = nullptr;
};
