// The `brelt` program: opens the main window, starts the UI engine and hands the root
// view over to the application library, which it loads at run time.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QThreadPool>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "desktop_services.h"
#include "web_engine_start.h"
#include "shell/app_entry.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <iostream>
#endif

namespace {

#ifdef Q_OS_WIN
// A program started from a console writes to it; one started under a debugger without a
// console gets its own, so that its output is seen.
void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!IsDebuggerPresent() || !AllocConsole()) return;
    FILE* unused = nullptr;
    freopen_s(&unused, "CONOUT$", "w", stdout);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), _fileno(stderr));
    std::ios::sync_with_stdio();
}

// Strict UTF-8: an argument with an unpaired surrogate becomes an empty text in its place,
// so the count and order of the arguments never change.
QString wideToUtf8(const wchar_t* text) {
    if (!text) return {};
    const int length = static_cast<int>(std::min<size_t>(wcsnlen(text, 32767), 32767));
    if (length == 0) return {};
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    QByteArray utf8(needed, Qt::Uninitialized);
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), needed, nullptr,
                            nullptr) <= 0)
        return {};
    return QString::fromUtf8(utf8);
}

QStringList commandLineArguments(int, char**) {
    QStringList out;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return out;
    for (int i = 1; i < count; ++i) out << wideToUtf8(argv[i]);
    LocalFree(argv);
    return out;
}

// The title bar follows the system's app mode: dark when AppsUseLightTheme is 0.
void applySystemTheme(HWND window) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return;
    const BOOL dark = value == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, 20 /* immersive dark mode */, &dark, sizeof(dark));
}

class ThemeChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit ThemeChangeFilter(HWND window) : window_(window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd == window_ &&
            (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED || msg->message == WM_SETTINGCHANGE))
            applySystemTheme(window_);
        return false;
    }

private:
    HWND window_;
};
#else
QStringList commandLineArguments(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    attachConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    // Keep the raw arguments before Qt removes the ones it understands.
    const QStringList appArguments = commandLineArguments(argc, argv);

    // The embedded web view needs its engine set up before the application object exists.
    host::initializeWebEngine();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brelt"));
    // Qt's raster painting splits each large fill of a frame over Qt's shared pool and waits
    // for the pieces; every piece woke a pool thread onto the window thread's own processor,
    // which then waited its turn (over 700 switches in the frames of one closing dialog, and
    // frames up to three times as long). The program's own work runs on a pool of its own, so
    // the shared one keeps a single thread: a fill is handed over once and painted in one go.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    QLibrary appLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app")));
    // The web engine's libraries put the system's zip library in the program's global scope
    // before the application library is loaded. The zip layer the application library uses
    // carries its own, changed copies of those functions under the same names; without a deep
    // bind its calls land in the system's copies and every .docx it writes is empty and every
    // one it reads is unreadable.
    appLibrary.setLoadHints(QLibrary::DeepBindHint);
    auto createRoot = reinterpret_cast<BreltCreateRootFn>(appLibrary.resolve("brelt_create_root"));
    if (!createRoot) {
        std::fprintf(stderr, "Brelt could not load its application library: %s\n",
                     qPrintable(appLibrary.errorString()));
        return 1;
    }

    QQuickWindow window;
    window.setTitle(QStringLiteral("Brelt"));
    window.setGeometry(10, 10, 1280, 720);
    window.create();
    if (!window.handle()) {
        std::fprintf(stderr, "Brelt could not open its main window.\n");
        return 1;
    }
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &application,
                     [](QQuickWindow::SceneGraphError, const QString& message) {
                         std::fprintf(stderr, "Brelt could not draw its main window: %s\n",
                                      qPrintable(message));
                         QCoreApplication::exit(1);
                     });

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

    // The root view is in place before the window is shown, so the first frame on screen is
    // already the app's; the window's own colour matches the root's background meanwhile.
    const QVariant background = root->property("backgroundColor");
    if (background.canConvert<QColor>()) window.setColor(background.value<QColor>());

#ifdef Q_OS_WIN
    applySystemTheme(reinterpret_cast<HWND>(window.winId()));
    ThemeChangeFilter themeFilter(reinterpret_cast<HWND>(window.winId()));
    application.installNativeEventFilter(&themeFilter);
#endif

    // The desktop channel's host end; an older library without it simply gets no answers.
    std::unique_ptr<host::DesktopServices> desktopServices;
    if (auto channel = reinterpret_cast<BreltDesktopChannelFn>(appLibrary.resolve("brelt_desktop_channel")))
        desktopServices = std::make_unique<host::DesktopServices>(channel(), &window, &engine);

    // Start-up measurements: end once the first frame of the first full screen after loading
    // (normally the sign-in screen) is on screen.
    if (qEnvironmentVariableIsSet("BRELT_EXIT_AFTER_FIRST_SCREEN")) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &application,
            [root] {
                QObject* model = root->property("app").value<QObject*>();
                if (model && model->property("screen").toString() != QLatin1String("loading")) {
                    std::printf("first-screen-frame\n");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                }
            },
            Qt::QueuedConnection);
    }

    // The end-to-end bench's driver, loaded only when the bench names its library; the
    // program itself holds no driver.
    QLibrary benchDriver;
    if (const QString driver = qEnvironmentVariable("BRELT_BENCH_DRIVER"); !driver.isEmpty()) {
        benchDriver.setFileName(driver);
        using DriverFn = void (*)(QQuickWindow*, QQuickItem*);
        if (auto start = reinterpret_cast<DriverFn>(benchDriver.resolve("brelt_bench_driver"))) {
            start(&window, root);
        } else {
            std::fprintf(stderr, "Brelt could not load the bench driver: %s\n",
                         qPrintable(benchDriver.errorString()));
            return 1;
        }
    }

    window.show();

    const int code = QGuiApplication::exec();
    desktopServices.reset();  // before the engine; ends running renders within its bound
    delete root;
#ifdef Q_OS_WIN
    CoUninitialize();
#endif
    return code;
}
