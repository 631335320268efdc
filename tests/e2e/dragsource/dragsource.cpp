// A window to drag files from, for the end-to-end drop test: a press of the left mouse button in
// it starts a drag of the files named on the command line, offering a copy or a move and asking
// for a move, as a file manager does when the person holds Shift. With --move-only it offers
// nothing but a move. Like a file manager, it deletes the files when the target took a move. The
// drag runs through the window system, so the target may be another program. With --urls the
// arguments are addresses (https://…, file://host/…) dragged as they stand; with --text they are
// dragged as plain text, one a line, as from a terminal.
//
// Its output, one line each, for the test to follow the drag from outside:
//   "action A"  the target under the pointer now takes A (copy, move, link or ignore);
//   "done A"    the drag has ended with A: what the target took, or ignore.
// Usage: dragsource [--move-only] [--urls | --text] FILE...
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QSize WindowSize(200, 120);

const char *actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

// The test reads the lines while the program runs: each goes out at once.
void tell(const char *what, Qt::DropAction action)
{
    std::printf("%s %s\n", what, actionName(action));
    std::fflush(stdout);
}

class DragSource : public QWidget
{
public:
    DragSource(const QList<QUrl> &urls, const QString &text, Qt::DropActions offered)
        : m_urls(urls)
        , m_text(text)
        , m_offered(offered)
    {
        setWindowTitle(u"Quorvel drag source"_s);
        setFixedSize(WindowSize);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(m_text.isEmpty() ? u"Press here to drag %1 address(es)"_s.arg(urls.size())
                                                  : u"Press here to drag text"_s);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        if (m_text.isEmpty())
            data->setUrls(m_urls);
        else
            data->setText(m_text);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) { tell("action", action); });
        const Qt::DropAction result = drag->exec(m_offered, Qt::MoveAction);
        if (result == Qt::MoveAction) {
            for (const QUrl &url : std::as_const(m_urls)) {
                if (url.isLocalFile())
                    QFile::remove(url.toLocalFile());
            }
        }
        tell("done", result);
    }

private:
    QList<QUrl> m_urls;
    QString m_text;
    Qt::DropActions m_offered;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    QStringList arguments = app.arguments().mid(1);
    const bool moveOnly = arguments.removeOne(u"--move-only"_s);
    const bool asAddresses = arguments.removeOne(u"--urls"_s);
    const bool asText = arguments.removeOne(u"--text"_s);
    for (const QString &item : std::as_const(arguments))
        urls.append(asAddresses ? QUrl(item) : QUrl::fromLocalFile(item));
    if (urls.isEmpty() || (asAddresses && asText)) {
        std::fputs("usage: dragsource [--move-only] [--urls | --text] FILE...\n", stderr);
        return 2;
    }
    const QString text = asText ? arguments.join(u'\n') : QString();
    DragSource window(asText ? QList<QUrl>() : urls, text,
                      moveOnly ? Qt::DropActions(Qt::MoveAction) : Qt::CopyAction | Qt::MoveAction);
    window.show();
    return app.exec();
}
