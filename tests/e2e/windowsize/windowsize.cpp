// Shows Quorvel's main window and says how large it is with its frame, and how large its screen's
// available area is, each time the window's size changes, for the end-to-end test on Wayland,
// where no program can look at another's windows. One line each, in the window system's pixels
// (the scale factor applied):
//   "outer WxH available WxH"
// Usage: windowsize
#include "mainwindow.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>

#include <cmath>
#include <cstdio>

namespace {

class WatchedWindow : public MainWindow
{
protected:
    void resizeEvent(QResizeEvent *event) override
    {
        MainWindow::resizeEvent(event);
        const qreal ratio = devicePixelRatio();
        const QSize outer = frameGeometry().size() * ratio;
        const QSize available = screen()->availableGeometry().size() * ratio;
        std::printf("outer %dx%d available %dx%d\n", outer.width(), outer.height(), available.width(),
                    available.height());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WatchedWindow window;
    window.show();
    return app.exec();
}
