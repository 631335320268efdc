#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class FramedPlacement;
class LinkLabel;
class QEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScreen;
class QShowEvent;

// The About box: the product name, the maker's web and e-mail addresses, a notice stamped with
// the current year and the legal notice. Created once and shown modally on each command.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // today gives the date whose year the notice shows; tests hand in one of their own.
    explicit AboutDialog(QWidget *parent = nullptr, Clock today = &QDate::currentDate);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    // The screen of the window the box belongs to, where it opens.
    QScreen *ownerScreen() const;
    // Places the legal notice and OK for the box's size.
    void layOut();
    void showCopyrightYear();
    void openWebSite();
    void startMail();

    Clock m_today;
    QLabel *m_productName = nullptr;
    LinkLabel *m_webAddress = nullptr;
    LinkLabel *m_mailAddress = nullptr;
    QLabel *m_copyrightNotice = nullptr;
    QLabel *m_legalNotice = nullptr;
    QPushButton *m_okButton = nullptr;
    FramedPlacement *m_placement = nullptr;
};
