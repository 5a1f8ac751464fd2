// The `brelt` program: opens the main window, starts the UI engine and hands the root
// view over to the application library, which it loads at run time.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "desktop_services.h"
#include "shell/app_entry.h"

int main(int argc, char* argv[]) {
    // Keep the raw arguments before Qt removes the ones it understands.
    QStringList appArguments;
    for (int i = 1; i < argc; ++i) appArguments << QString::fromLocal8Bit(argv[i]);

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brelt"));

    QLibrary appLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app")));
    auto createRoot = reinterpret_cast<BreltCreateRootFn>(appLibrary.resolve("brelt_create_root"));
    if (!createRoot) {
        std::fprintf(stderr, "Brelt could not load its application library: %s\n",
                     qPrintable(appLibrary.errorString()));
        return 1;
    }

    QQuickWindow window;
    window.setTitle(QStringLiteral("Brelt"));
    window.setGeometry(10, 10, 1280, 720);

    QQmlEngine engine;
    QString error;
    QQuickItem* root = createRoot(&engine, appArguments, &error);
    if (!root) {
        std::fprintf(stderr, "Brelt could not create its main view: %s\n", qPrintable(error));
        return 1;
    }
    root->setParentItem(window.contentItem());
    auto fit = [&] {
        root->setWidth(window.width());
        root->setHeight(window.height());
    };
    fit();
    QObject::connect(&window, &QWindow::widthChanged, root, fit);
    QObject::connect(&window, &QWindow::heightChanged, root, fit);

    // The desktop channel's host end; an older library without it simply gets no answers.
    std::unique_ptr<host::DesktopServices> desktopServices;
    if (auto channel = reinterpret_cast<BreltDesktopChannelFn>(appLibrary.resolve("brelt_desktop_channel")))
        desktopServices = std::make_unique<host::DesktopServices>(channel(), &window, &engine);

    window.show();

    const int code = QGuiApplication::exec();
    desktopServices.reset();  // before the engine: waits for running renders
    delete root;
    return code;
}
