/*
 * Sends text to Qt's clipboard through one shared object, unless a replacement set for testing
 * takes its place.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class SystemClipboard : public Clipboard {
public:
    void setText(const QString& text) override {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    }
};

// Borrowed, so it must outlive every use through platform().
Clipboard* replacement = nullptr;

}  // namespace

Clipboard& Clipboard::platform() {
    static SystemClipboard system;
    return replacement ? *replacement : system;
}

void Clipboard::setForTesting(Clipboard* clipboard) { replacement = clipboard; }
