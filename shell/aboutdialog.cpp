#include "aboutdialog.h"

#include "framedplacement.h"
#include "linklabel.h"
#include "textcontrast.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QSize ClientSize(418, 122);
constexpr int FontPointSize = 8;
const QPoint LegalNoticeTopLeft(24, 60);
constexpr int LegalNoticeWidth = 371;
const QSize ButtonSize(81, 25);
// OK keeps this room to the box's right and bottom edges, also in a box made smaller for a small
// screen.
const QMargins ButtonRoom(0, 0, 17, 8);

const QString ProductName = u"Quorvel"_s;
const QString WebAddress = u"https://quorvel.example.org/"_s;
const QString SupportAddress = u"support@quorvel.example.org"_s;

// Labels take the size of their text; a label's margin is room around its text, which keeps its
// place.
void place(QLabel *label, const QString &name, QPoint topLeft)
{
    label->setObjectName(name);
    label->move(topLeft - QPoint(label->margin(), label->margin()));
    label->adjustSize();
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent, Clock today)
    : QDialog(parent)
    , m_today(std::move(today))
{
    setWindowTitle(tr("About"));
    setModal(true);
    setFixedSize(ClientSize);
    setFont(QFont(u"Verdana"_s, FontPointSize));

    m_productName = new QLabel(ProductName, this);
    QFont bold = m_productName->font();
    bold.setBold(true);
    m_productName->setFont(bold);
    place(m_productName, u"productName"_s, {24, 15});

    m_webAddress = new LinkLabel(WebAddress, this, [this] { openWebSite(); });
    m_webAddress->setAccessibleDescription(tr("Opens the maker's web site in the browser"));
    place(m_webAddress, u"webAddress"_s, {24, 31});

    // Unlike the rest of the box, the e-mail address paints its own background (its colour comes
    // with the others, in applyColours).
    m_mailAddress = new LinkLabel(SupportAddress, this, [this] { startMail(); });
    m_mailAddress->setAccessibleDescription(tr("Starts a mail to the maker's support"));
    m_mailAddress->setAutoFillBackground(true);
    place(m_mailAddress, u"mailAddress"_s, {192, 31});

    m_copyrightNotice = new QLabel(this);
    place(m_copyrightNotice, u"copyrightNotice"_s, {24, 47});

    m_legalNotice = new QLabel(tr("Free software under the MIT License, without any warranty."), this);
    m_legalNotice->setObjectName(u"legalNotice"_s);
    m_legalNotice->setWordWrap(true);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(u"okButton"_s);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &AboutDialog::accept);
    layOut();

    applyColours();
    // The box opens in the middle of the screen that holds the main window, measured with its
    // frame, and no larger than that screen's free area: on a small screen it shrinks, so that OK
    // stays on the screen.
    m_placement = new FramedPlacement(this, [this](QMargins frame, const QRect &) {
        const QRect inside = placedGeometry(ClientSize.grownBy(frame), frame, ownerScreen()->availableGeometry());
        setFixedSize(inside.size());
        layOut();
        return inside;
    });
}

QScreen *AboutDialog::ownerScreen() const
{
    return parentWidget() ? parentWidget()->window()->screen() : screen();
}

void AboutDialog::layOut()
{
    const int noticeWidth = std::min(LegalNoticeWidth, width() - LegalNoticeTopLeft.x() - ButtonRoom.right());
    m_legalNotice->setGeometry(
        QRect(LegalNoticeTopLeft, QSize(noticeWidth, m_legalNotice->heightForWidth(noticeWidth))));
    const QPoint buttonTopLeft(width() - ButtonRoom.right() - ButtonSize.width(),
                               height() - ButtonRoom.bottom() - ButtonSize.height());
    m_okButton->setGeometry(QRect(buttonTopLeft, ButtonSize));
}

void AboutDialog::applyColours()
{
    // Black text on the button face, as long as it reads well there; on a dark face the colour
    // scheme's own text colour for it.
    const QPalette scheme = QApplication::palette(this);
    const QColor face = scheme.color(QPalette::Button);
    QPalette colours = scheme;
    colours.setColor(QPalette::Window, face);
    colours.setColor(QPalette::WindowText, readableTextColour(face, Qt::black, scheme.color(QPalette::ButtonText)));
    setPalette(colours);

    // The e-mail address is in the scheme's window-text colour, where that reads on the face.
    QPalette systemText = colours;
    systemText.setColor(
        QPalette::WindowText,
        readableTextColour(face, scheme.color(QPalette::WindowText), scheme.color(QPalette::ButtonText)));
    m_mailAddress->setPalette(systemText);
}

void AboutDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
}

void AboutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system reports its own showings too (once mapped, or back from minimised);
    // only the program's showing counts.
    if (event->spontaneous())
        return;
    showCopyrightYear();
    // A dialog opens over its parent; this one opens in the middle of the screen.
    m_placement->place();
    // Tab goes from the links to OK, yet the box opens with OK ready for Enter and Space.
    m_okButton->setFocus(Qt::OtherFocusReason);
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    // The box has no cancel button, so the key that cancels a dialog does nothing here. reject()
    // itself stays: the title-bar close button goes through it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutDialog::showCopyrightYear()
{
    m_copyrightNotice->setText(tr("Copyright \u00A9 Quorvel developers, %1").arg(m_today().toString(u"yyyy"_s)));
    m_copyrightNotice->adjustSize();
}

// Whether a browser or mail program took the address is not looked at: without one, nothing
// happens.
void AboutDialog::openWebSite()
{
    QDesktopServices::openUrl(QUrl(WebAddress));
}

void AboutDialog::startMail()
{
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + SupportAddress));
}
