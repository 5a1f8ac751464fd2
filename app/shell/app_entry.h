#pragma once

// The one door from the host program into the application library. The host loads the
// library at run time and resolves this symbol; it never links against the library.

#include <QString>
#include <QStringList>

class QQmlEngine;
class QQuickItem;

#if defined(BRELT_APP_LIBRARY)
#define BRELT_APP_EXPORT Q_DECL_EXPORT
#else
#define BRELT_APP_EXPORT Q_DECL_IMPORT
#endif

// Signature of brelt_create_root, for the host's symbol lookup.
using BreltCreateRootFn = QQuickItem* (*)(QQmlEngine*, const QStringList&, QString*);

extern "C" {
// Builds the application's root view in the given engine. `arguments` are every
// command-line argument after the program name, unchanged; the app reads its service
// setting from them ("--service-url URL", "--service-certificate FILE") and else from the
// environment (BRELT_SERVICE_URL, BRELT_SERVICE_CERTIFICATE). Returns null and fills `error`
// when the root view cannot be created or the service setting cannot be used.
BRELT_APP_EXPORT QQuickItem* brelt_create_root(QQmlEngine* engine, const QStringList& arguments,
                                               QString* error);
}
