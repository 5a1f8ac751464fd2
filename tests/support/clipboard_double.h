#pragma once

// A stand-in for the system clipboard that keeps every text put on it. Installed for as long
// as it lives.

#include "platform/clipboard.h"

#include <QStringList>

namespace brelt::test {

class ClipboardDouble : public Clipboard {
public:
    ClipboardDouble() { Clipboard::setForTesting(this); }
    ~ClipboardDouble() override { Clipboard::setForTesting(nullptr); }

    void setText(const QString& text) override { copied.append(text); }

    QStringList copied;
};

}  // namespace brelt::test
