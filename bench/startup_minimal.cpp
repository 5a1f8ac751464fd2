// The references for the start-up benchmark: the smallest Qt Quick program that opens a
// window with a little QML, built with the same compiler and flags as `brelt`. It prints a
// line and ends once its first frame is on screen.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

#ifdef STARTUP_WITH_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

int main(int argc, char* argv[]) {
#ifdef STARTUP_WITH_WEB_ENGINE
    // The second reference also prepares the embedded web view, as `brelt` must.
    QtWebEngineQuick::initialize();
#endif
    QGuiApplication application(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("Minimal"));
    window.setGeometry(10, 10, 1280, 720);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nRectangle { color: '#242420'; Text { anchors.centerIn: parent; "
        "text: 'Hello'; color: 'white'; font.pixelSize: 24 } }\n",
        QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) return 1;
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1280, 720));
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &application,
        [] {
            std::printf("first-screen-frame\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    window.show();
    const int code = QGuiApplication::exec();
    delete root;
    return code;
}
