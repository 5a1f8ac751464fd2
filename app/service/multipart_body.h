#pragma once

// A multipart/form-data body that streams its file from disk while it is sent: the text
// fields and the file part's header are held in memory, the file's bytes are read from the
// file in pieces, and the closing follows them.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

class MultipartFileBody : public QIODevice {
    Q_OBJECT
public:
    // `fields` are written in the given order, keys and values as they are.
    MultipartFileBody(const QByteArray& boundary, const QList<QPair<QString, QString>>& fields,
                      const QString& filePath, const QString& fileName, QObject* parent = nullptr);

    // Opens the file; false when it cannot be read.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;
    bool atEnd() const override;

    QByteArray contentType() const;

    // The file name as announced in the part header: carriage returns, line feeds and
    // double quotes each become an underscore.
    static QString announcedFileName(const QString& fileName);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray boundary_;
    QByteArray head_;
    QByteArray tail_;
    QFile file_;
    qint64 fileSize_ = 0;
};
